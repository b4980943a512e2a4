/*
 * Turns a pair of GLSL sources into a linked program, which the object owns and deletes; a GL
 * context must be current for both.
 */
#include "engine/gl/GlProgram.h"

#include "engine/core/Log.h"

namespace engine {

namespace {

// Returns 0 on failure, which GL never uses as a shader name, so build can test for it.
GLuint compile(GLenum type, const char* source, const std::string& name) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetShaderInfoLog(s, sizeof text, nullptr, text);
        Log::error("shader " + name + ": " + text);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

bool GlProgram::build(const char* vs, const char* fs, const std::string& name) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, name);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, name);
    // Checked only after both stages have compiled, so one run logs the errors of both.
    if (!v || !f) return false;
    id_ = glCreateProgram();
    glAttachShader(id_, v);
    glAttachShader(id_, f);
    glLinkProgram(id_);
    // Attached shaders are only marked here; GL frees them once the program goes.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetProgramInfoLog(id_, sizeof text, nullptr, text);
        Log::error("shader " + name + ": " + text);
        return false;
    }
    return true;
}

} // namespace engine
