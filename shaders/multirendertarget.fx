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

// The folded blur reads one texel per fetch, at its centre.
SamplerState pointClamp
{
    Filter = MIN_MAG_MIP_POINT;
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
// tap i (zero outside 0 ... 39), the weights worked out once, here. The quad puts each pixel's
// centre on its texel's centre, so k steps away lies the centre of texel k, and a fetch through
// the point filter reads that texel alone: 41 fetches of one texel each in place of 40 linear
// ones of two. (On a software rasterizer a linear fetch costs about what two point fetches do:
// Mesa's llvmpipe reads and filters four texels for it even when one coordinate sits on a
// texel's centre; Load, with the clamp done by hand, cost more again there.) The point fetch
// clamps at the border to the edge texel, as the plain taps clamp theirs.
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
        // Texels written out one by one, weight and offset in steps: not every compiler the
        // effect meets indexes a constant array in a loop or calls a function of the file's.
        float2 unit = blurUVUnit.xy;
        float2 uv = input.uv;
        float4 folded = foldedCentreWeight * tex.Sample(pointClamp, uv);
        folded += 0.050002825 * (tex.Sample(pointClamp, uv - 1.0 * unit) + tex.Sample(pointClamp, uv + 1.0 * unit));
        folded += 0.0488489826 * (tex.Sample(pointClamp, uv - 2.0 * unit) + tex.Sample(pointClamp, uv + 2.0 * unit));
        folded += 0.0469847753 * (tex.Sample(pointClamp, uv - 3.0 * unit) + tex.Sample(pointClamp, uv + 3.0 * unit));
        folded += 0.0444937926 * (tex.Sample(pointClamp, uv - 4.0 * unit) + tex.Sample(pointClamp, uv + 4.0 * unit));
        folded += 0.0414841626 * (tex.Sample(pointClamp, uv - 5.0 * unit) + tex.Sample(pointClamp, uv + 5.0 * unit));
        folded += 0.0380807809 * (tex.Sample(pointClamp, uv - 6.0 * unit) + tex.Sample(pointClamp, uv + 6.0 * unit));
        folded += 0.0344167582 * (tex.Sample(pointClamp, uv - 7.0 * unit) + tex.Sample(pointClamp, uv + 7.0 * unit));
        folded += 0.0306248981 * (tex.Sample(pointClamp, uv - 8.0 * unit) + tex.Sample(pointClamp, uv + 8.0 * unit));
        folded += 0.026829952 * (tex.Sample(pointClamp, uv - 9.0 * unit) + tex.Sample(pointClamp, uv + 9.0 * unit));
        folded += 0.0231422545 * (tex.Sample(pointClamp, uv - 10.0 * unit) + tex.Sample(pointClamp, uv + 10.0 * unit));
        folded += 0.0196531391 * (tex.Sample(pointClamp, uv - 11.0 * unit) + tex.Sample(pointClamp, uv + 11.0 * unit));
        folded += 0.0164323112 * (tex.Sample(pointClamp, uv - 12.0 * unit) + tex.Sample(pointClamp, uv + 12.0 * unit));
        folded += 0.0135271343 * (tex.Sample(pointClamp, uv - 13.0 * unit) + tex.Sample(pointClamp, uv + 13.0 * unit));
        folded += 0.0109636038 * (tex.Sample(pointClamp, uv - 14.0 * unit) + tex.Sample(pointClamp, uv + 14.0 * unit));
        folded += 0.00874865332 * (tex.Sample(pointClamp, uv - 15.0 * unit) + tex.Sample(pointClamp, uv + 15.0 * unit));
        folded += 0.0068733645 * (tex.Sample(pointClamp, uv - 16.0 * unit) + tex.Sample(pointClamp, uv + 16.0 * unit));
        folded += 0.00531664656 * (tex.Sample(pointClamp, uv - 17.0 * unit) + tex.Sample(pointClamp, uv + 17.0 * unit));
        folded += 0.00404898715 * (tex.Sample(pointClamp, uv - 18.0 * unit) + tex.Sample(pointClamp, uv + 18.0 * unit));
        folded += 0.0030359537 * (tex.Sample(pointClamp, uv - 19.0 * unit) + tex.Sample(pointClamp, uv + 19.0 * unit));
        folded += 0.00129429262 * (tex.Sample(pointClamp, uv - 20.0 * unit) + tex.Sample(pointClamp, uv + 20.0 * unit));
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
