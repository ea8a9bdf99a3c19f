// The blur as one tap per step: "blurUVCount" fetches "blurUVUnit" apart, each weighted by a
// Gaussian worked out per pixel. Appended to the viewer's effect, whose variables, sampler,
// states and quad shader it uses, as technique "plainBlur" with one pass "p2": the sum the
// viewer's folded blur must match.
float4 PlainBlurPS(QuadVaryings input) : SV_Target
{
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

technique10 plainBlur
{
    pass p2
    {
        SetVertexShader(CompileShader(vs_4_0, QuadVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, PlainBlurPS()));
        SetBlendState(noBlend, float4(0.0, 0.0, 0.0, 0.0), 0xFFFFFFFF);
        SetDepthStencilState(depthOff, 0);
        SetRasterizerState(quadRaster);
    }
}
