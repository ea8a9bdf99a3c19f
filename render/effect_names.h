// The names by which the program finds what it uses in its effect file: the file itself, the
// technique, its passes and the variables the frame sets. They are the effect's own spelling.
#pragma once

namespace effect_names {

constexpr char kFile[] = "multirendertarget.fx";  // read from the current directory
constexpr char kTechnique[] = "tech";

// Passes of "tech". The model layout is made from the signature of pass 0, the quad layout
// from that of pass 1; the blur pass takes the quad's input too.
constexpr char kModelPass[] = "p0";      // the model into the back buffer and target 0
constexpr char kCompositePass[] = "p1";  // the blurred glow over the back buffer
constexpr char kBlurPass[] = "p2";       // one blur direction, from "tex"

// Variables.
constexpr char kWorldView[] = "wv";
constexpr char kWorldViewProjection[] = "wvp";
constexpr char kSpecularPower[] = "specPower";
constexpr char kSpecularStrength[] = "specEff";
constexpr char kModelAlpha[] = "modelAlpha";
constexpr char kBlurTapCount[] = "blurUVCount";
constexpr char kBlurStep[] = "blurUVUnit";  // one texel across or down
constexpr char kBrightnessPower[] = "brightnessPower";
constexpr char kSourceTexture[] = "tex";  // what a quad pass reads

}  // namespace effect_names
