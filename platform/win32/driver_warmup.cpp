#include "platform/win32/driver_warmup.h"

#include <X11/Xlib.h>
#include <epoxy/glx.h>

#include <thread>
#include <utility>

namespace platform {
namespace {

std::thread warmup;
Display* warmupDisplay = nullptr;

// Runs on the warm-up thread. Everything here is invisible: without a display, or if any step
// fails, it simply stops, and the program's own window and device report what is wrong.
void warmUpDriver() {
    warmupDisplay = XOpenDisplay(nullptr);
    if (warmupDisplay == nullptr) return;
    // Choosing a frame-buffer configuration makes GLX load and initialise the driver (Mesa's
    // swrast with LLVM), the larger part of the first window's cost. The connection stays open
    // until the program ends, so the driver stays loaded for the program's own window.
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(warmupDisplay, DefaultScreen(warmupDisplay), attributes, &count);
    if (configs == nullptr) return;
    // One small draw in a context of its own on a 16 x 16 pixel buffer: LLVM's first shader
    // compile in the process sets up its code generator, and llvmpipe starts its threads.
    const int contextAttributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 4, GLX_CONTEXT_MINOR_VERSION_ARB, 5,
                                     GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
    GLXContext context = count > 0 && epoxy_has_glx_extension(warmupDisplay, DefaultScreen(warmupDisplay),
                                                              "GLX_ARB_create_context_profile")
                             ? glXCreateContextAttribsARB(warmupDisplay, configs[0], nullptr, True, contextAttributes)
                             : nullptr;
    GLXPbuffer pbuffer = context ? glXCreatePbuffer(warmupDisplay, configs[0], pbufferAttributes) : 0;
    XFree(configs);
    if (pbuffer != 0 && glXMakeContextCurrent(warmupDisplay, pbuffer, pbuffer, context)) {
        static const char* vertexText =
            "#version 450\nvoid main() { gl_Position = vec4(float(gl_VertexID & 1), float(gl_VertexID >> 1), 0, 1); }\n";
        static const char* fragmentText = "#version 450\nlayout(location = 0) out vec4 colour;\n"
                                          "void main() { colour = vec4(gl_FragCoord.xy / 16.0, 0, 1); }\n";
        GLuint program = glCreateProgram();
        for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vertexText}, std::pair{GL_FRAGMENT_SHADER, fragmentText}}) {
            GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        GLuint vertexArray = 0;
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glUseProgram(program);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glFinish();
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
        glXMakeContextCurrent(warmupDisplay, None, None, nullptr);
    }
    if (pbuffer != 0) glXDestroyPbuffer(warmupDisplay, pbuffer);
    if (context != nullptr) glXDestroyContext(warmupDisplay, context);
}

}  // namespace

void startDriverWarmup() { warmup = std::thread(warmUpDriver); }

void finishDriverWarmup() {
    if (warmup.joinable()) warmup.join();
    if (warmupDisplay != nullptr) XCloseDisplay(warmupDisplay);
    warmupDisplay = nullptr;
}

}  // namespace platform
