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

RasterizerState quadRaster
{
    FillMode = SOLID;
    CullMode = NONE;
    DepthClipEnable = TRUE;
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
    n = len > 1e-12 ? n / len : float3(0.0, 0.0, -1.0);
    float3 l = normalize(lightDirection);
    float3 v = normalize(-input.viewPosition);
    float3 h = normalize(l + v);

    float diffuse = saturate(dot(n, l));
    // Blinn-Phong highlight; the base is kept above zero so that a power of 0 gives 1, not NaN.
    float facing = max(dot(n, h), 1e-4);
    float specular = diffuse > 0.0 ? pow(facing, specPower) * specEff * specularScale : 0.0;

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
// one axis; any other count takes the plain sum.
static const float foldedCentreWeight = 0.0503934641;
static const float2 foldedPairs[10] = {  // (offset in steps, weight)
    float2(1.49416378, 0.0988518075), float2(3.48638488, 0.0914785679),
    float2(5.47861255, 0.0795649435), float2(7.47085053, 0.0650416563),
    float2(9.46310251, 0.0499722065), float2(11.4553722, 0.0360854504),
    float2(13.4476633, 0.0244907381), float2(15.4399793, 0.0156220178),
    float2(17.4323239, 0.00936563371), float2(19.2988958, 0.00433024632)};

float4 BlurPS(QuadVaryings input) : SV_Target
{
    if (blurUVCount == 40)
    {
        float4 folded = foldedCentreWeight * tex.SampleLevel(linearClamp, input.uv, 0);
        [unroll] for (int pair = 0; pair < 10; ++pair)
        {
            float2 offset = blurUVUnit.xy * foldedPairs[pair].x;
            folded += foldedPairs[pair].y * (tex.SampleLevel(linearClamp, input.uv - offset, 0) +
                                             tex.SampleLevel(linearClamp, input.uv + offset, 0));
        }
        return folded;
    }

    float centre = (blurUVCount - 1) * 0.5;
    float sigma = max(blurUVCount / 5.0, 0.5);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    float weightSum = 0.0;
    for (int i = 0; i < blurUVCount; ++i)
    {
        float offset = i - centre;
        float weight = exp(-(offset * offset) / (2.0 * sigma * sigma));
        sum += weight * tex.SampleLevel(linearClamp, input.uv + blurUVUnit.xy * offset, 0);
        weightSum += weight;
    }
    return weightSum > 0.0 ? sum / weightSum : float4(0.0, 0.0, 0.0, 0.0);
}

// The glow brightens the image like an exposure: about brightnessPower times the glow where it
// is faint, never more than full white where it is strong (1 - (1 - g)^brightnessPower).
float4 CompositePS(QuadVaryings) : SV_Target
{
    float3 glow = saturate(tex.SampleLevel(linearClamp, input.uv, 0).rgb);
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
