// multirendertarget.fx: the viewer's effect.
//
//   "p0"  lights the model per pixel and writes two targets at once: slot 0 the shaded colour,
//         slot 1 the part of it that should glow (the bright highlight).
//   "p2"  blurs "tex" along one axis: "blurUVCount" taps, centred, "blurUVUnit" apart.
//         The program runs it twice, horizontally and then vertically.
//   "p1"  adds the twice-blurred glow over the back buffer, shaped by "brightnessPower".
//
// Pass order p0, p1, p2: index 0 takes the model vertices, index 1 the full-screen quad.
// Matrices arrive from SetMatrix in row-vector form, so points are transformed as mul(p, M).
//
// The HLSL is a plain subset that every compiler the viewer meets accepts (glslang on Linux,
// d3dcompiler_47 on Windows, Wine's): if/else and no ?:, one return at the end of a function,
// no loop attributes, no calls of the file's own functions, no constant arrays indexed in a
// loop, Sample (the images have one mip level, so it reads what SampleLevel 0 would), no exp.
// Wine's compiler (vkd3d-shader 1.6) drops a loop's exit, so its build runs only the unrolled
// 40-tap blur right, which is the one the program draws.

float4x4 wv;                  // world x view
float4x4 wvp;                 // world x view x projection
float specPower = 2;          // exponent of the highlight, 0 to 100
float specEff = 0.5;          // strength of the highlight, 0 to 1
float modelAlpha = 1;         // opacity of the model, 0 to 1
int blurUVCount = 40;         // taps of one blur direction
float4 blurUVUnit;            // texture-coordinate step between two taps (xy)
Texture2D tex;                // image read by "p2" and "p1" (never by "p0")
float brightnessPower = 10;   // how strongly the blurred glow brightens the image

// Fixed look of the model. The light sits in view space, above the camera to the left, so the
// lit side stays in front whichever way the model is turned.
static const float3 lightDirection = float3(-0.45, 0.6, -0.66);  // toward the light
static const float3 baseColor = float3(0.42, 0.52, 0.72);
static const float3 lightColor = float3(1.0, 0.97, 0.92);
static const float ambient = 0.12;
// How much of the light the highlight reflects at "specEff" 1.
static const float specularScale = 0.7;
// The glow is the highlight squared (only its bright core glows), this much of it.
static const float glowGain = 0.6;

SamplerState linearClamp
{
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = CLAMP;
    AddressV = CLAMP;
};

// "p0": alpha blending on both targets (the glow fades with the model), depth tested.
BlendState modelBlend
{
    AlphaToCoverageEnable = FALSE;
    BlendEnable[0] = TRUE;
    BlendEnable[1] = TRUE;
    SrcBlend = SRC_ALPHA;
    DestBlend = INV_SRC_ALPHA;
    BlendOp = ADD;
    SrcBlendAlpha = ONE;
    DestBlendAlpha = INV_SRC_ALPHA;
    BlendOpAlpha = ADD;
    RenderTargetWriteMask[0] = 0x0F;
    RenderTargetWriteMask[1] = 0x0F;
};

DepthStencilState depthTest
{
    DepthEnable = TRUE;
    DepthWriteMask = ALL;
    DepthFunc = LESS;
    StencilEnable = FALSE;
};

// Outward STL faces are front faces here; culling the far side keeps a half-faded model
// from showing its own back through the front.
RasterizerState modelRaster
{
    FillMode = SOLID;
    CullMode = BACK;
    FrontCounterClockwise = FALSE;
    DepthClipEnable = TRUE;
};

// "p2": plain overwrite of the target.
BlendState noBlend
{
    AlphaToCoverageEnable = FALSE;
    BlendEnable[0] = FALSE;
    RenderTargetWriteMask[0] = 0x0F;
};

// "p1": the glow is added to what the back buffer holds.
BlendState addBlend
{
    AlphaToCoverageEnable = FALSE;
    BlendEnable[0] = TRUE;
    SrcBlend = ONE;
    DestBlend = ONE;
    BlendOp = ADD;
    SrcBlendAlpha = ZERO;
    DestBlendAlpha = ONE;
    BlendOpAlpha = ADD;
    RenderTargetWriteMask[0] = 0x0F;
};

DepthStencilState depthOff
{
    DepthEnable = FALSE;
    DepthWriteMask = ZERO;
    StencilEnable = FALSE;
};

// The program's scissor rectangle keeps the quads to where the glow can reach.
RasterizerState quadRaster
{
    FillMode = SOLID;
    CullMode = NONE;
    DepthClipEnable = TRUE;
    ScissorEnable = TRUE;
};

// ---- "p0": the model ----

struct ModelInput
{
    float3 position : POSITION;
    float3 normal : TEXCOORD0;
};

struct ModelVaryings
{
    float4 position : SV_Position;
    float3 viewNormal : TEXCOORD0;
    float3 viewPosition : TEXCOORD1;
};

struct ModelOutput
{
    float4 color : SV_Target0;
    float4 glow : SV_Target1;
};

ModelVaryings ModelVS(ModelInput input)
{
    ModelVaryings output;
    output.position = mul(float4(input.position, 1.0), wvp);
    output.viewNormal = mul(float4(input.normal, 0.0), wv).xyz;
    output.viewPosition = mul(float4(input.position, 1.0), wv).xyz;
    return output;
}

ModelOutput ModelPS(ModelVaryings input)
{
    float3 n = input.viewNormal;
    // A degenerate normal (zero length) shades as if it faced the viewer.
    float len = length(n);
    if (len > 1e-12)
        n = n / len;
    else
        n = float3(0.0, 0.0, -1.0);
    float3 l = normalize(lightDirection);
    float3 v = normalize(-input.viewPosition);
    float3 h = normalize(l + v);

    float diffuse = saturate(dot(n, l));
    // Blinn-Phong highlight; the base is kept above zero so that a power of 0 gives 1, not NaN.
    float facing = max(dot(n, h), 1e-4);
    float specular = 0.0;
    if (diffuse > 0.0)
        specular = pow(facing, specPower) * specEff * specularScale;

    float3 shaded = baseColor * (ambient + 0.8 * diffuse) + lightColor * specular;

    ModelOutput output;
    output.color = float4(shaded, modelAlpha);
    output.glow = float4(lightColor * (specular * specular * glowGain), modelAlpha);
    return output;
}

// ---- "p2" and "p1": the full-screen quad ----

struct QuadInput
{
    float3 position : POSITION;
    float2 uv : TEXCOORD0;
};

struct QuadVaryings
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

QuadVaryings QuadVS(QuadInput input)
{
    QuadVaryings output;
    output.position = float4(input.position, 1.0);
    output.uv = input.uv;
    return output;
}

// One direction of a Gaussian blur, weights normalised to a sum of 1. The taps lie at
// -(count-1)/2 ... +(count-1)/2 steps, so an even count samples between texels and the linear
// filter keeps the result centred.
//
// The program's blur, 40 taps one texel apart, is folded. Those taps fall on texel boundaries,
// each the mean of its two texels, so together they weigh 41 texels: texel k = -20 ... 20 from
// the centre weighs c(k) = (g(k + 20) + g(k + 19)) / 2, where g(i) is the normalised weight of
// tap i (zero outside 0 ... 39). The centre texel is one fetch; each pair k, k + 1 (k = 1, 3,
// ... 19, and its mirror image) is one linear fetch at k + c(k + 1) / (c(k) + c(k + 1)),
// weighted c(k) + c(k + 1): 21 fetches in place of 40, the weights worked out once, here.
// A fetch clamps both texels of its pair at the border, as the plain taps clamp theirs.
// The folded offsets are in steps of "blurUVUnit", which the program sets to one texel along
// one axis; any other count takes the plain sum, whose Gaussian weight is a power of e (the
// exp function is not known to every HLSL compiler the effect meets).
static const float foldedCentreWeight = 0.0503934641;
static const float kEuler = 2.71828182845904524;
static const int kMostPlainTaps = 64;  // the plain sum's longest blur

float4 BlurPS(QuadVaryings input) : SV_Target
{
    float4 result = float4(0.0, 0.0, 0.0, 0.0);
    if (blurUVCount == 40)
    {
        // Pairs written out one by one, (offset in steps, weight): not every compiler the
        // effect meets indexes a constant array in a loop or calls a function of the file's.
        float2 unit = blurUVUnit.xy;
        float2 uv = input.uv;
        float4 folded = foldedCentreWeight * tex.Sample(linearClamp, uv);
        folded += 0.0988518075 * (tex.Sample(linearClamp, uv - 1.49416378 * unit) + tex.Sample(linearClamp, uv + 1.49416378 * unit));
        folded += 0.0914785679 * (tex.Sample(linearClamp, uv - 3.48638488 * unit) + tex.Sample(linearClamp, uv + 3.48638488 * unit));
        folded += 0.0795649435 * (tex.Sample(linearClamp, uv - 5.47861255 * unit) + tex.Sample(linearClamp, uv + 5.47861255 * unit));
        folded += 0.0650416563 * (tex.Sample(linearClamp, uv - 7.47085053 * unit) + tex.Sample(linearClamp, uv + 7.47085053 * unit));
        folded += 0.0499722065 * (tex.Sample(linearClamp, uv - 9.46310251 * unit) + tex.Sample(linearClamp, uv + 9.46310251 * unit));
        folded += 0.0360854504 * (tex.Sample(linearClamp, uv - 11.4553722 * unit) + tex.Sample(linearClamp, uv + 11.4553722 * unit));
        folded += 0.0244907381 * (tex.Sample(linearClamp, uv - 13.4476633 * unit) + tex.Sample(linearClamp, uv + 13.4476633 * unit));
        folded += 0.0156220178 * (tex.Sample(linearClamp, uv - 15.4399793 * unit) + tex.Sample(linearClamp, uv + 15.4399793 * unit));
        folded += 0.00936563371 * (tex.Sample(linearClamp, uv - 17.4323239 * unit) + tex.Sample(linearClamp, uv + 17.4323239 * unit));
        folded += 0.00433024632 * (tex.Sample(linearClamp, uv - 19.2988958 * unit) + tex.Sample(linearClamp, uv + 19.2988958 * unit));
        result = folded;
    }
    else
    {
        // Microsoft's compiler unrolls a loop whose taps sample with derivatives, and cannot
        // unroll one whose length is a variable: the loop has a fixed length, and the taps
        // past the count weigh nothing. Counts above it blur as that many taps.
        int count = blurUVCount;
        if (count > kMostPlainTaps)
            count = kMostPlainTaps;
        float centre = (count - 1) * 0.5;
        float sigma = max(count / 5.0, 0.5);
        float4 sum = float4(0.0, 0.0, 0.0, 0.0);
        float weightSum = 0.0;
        for (int i = 0; i < kMostPlainTaps; ++i)
        {
            float offset = i - centre;
            float weight = 0.0;
            if (i < count)
                weight = pow(kEuler, -(offset * offset) / (2.0 * sigma * sigma));
            sum += weight * tex.Sample(linearClamp, input.uv + blurUVUnit.xy * offset);
            weightSum += weight;
        }
        if (weightSum > 0.0)
            result = sum / weightSum;
    }
    return result;
}

// The glow brightens the image like an exposure: about brightnessPower times the glow where it
// is faint, never more than full white where it is strong (1 - (1 - g)^brightnessPower).
float4 CompositePS(QuadVaryings input) : SV_Target
{
    float3 glow = saturate(tex.Sample(linearClamp, input.uv).rgb);
    float3 added = 1.0 - pow(1.0 - glow, brightnessPower);
    return float4(added, 0.0);
}

technique10 tech
{
    pass p0
    {
        SetVertexShader(CompileShader(vs_4_0, ModelVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, ModelPS()));
        SetBlendState(modelBlend, float4(0.0, 0.0, 0.0, 0.0), 0xFFFFFFFF);
        SetDepthStencilState(depthTest, 0);
        SetRasterizerState(modelRaster);
    }
    pass p1
    {
        SetVertexShader(CompileShader(vs_4_0, QuadVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, CompositePS()));
        SetBlendState(addBlend, float4(0.0, 0.0, 0.0, 0.0), 0xFFFFFFFF);
        SetDepthStencilState(depthOff, 0);
        SetRasterizerState(quadRaster);
    }
    pass p2
    {
        SetVertexShader(CompileShader(vs_4_0, QuadVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, BlurPS()));
        SetBlendState(noBlend, float4(0.0, 0.0, 0.0, 0.0), 0xFFFFFFFF);
        SetDepthStencilState(depthOff, 0);
        SetRasterizerState(quadRaster);
    }
}
