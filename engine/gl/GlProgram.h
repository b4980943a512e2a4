#pragma once
// A linked vertex + fragment shader pair.

#include "engine/gl/Gl.h"

#include <string>

namespace engine {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    /// Compiles and links; on failure logs the driver's message and returns false.
    bool build(const char* vertexSource, const char* fragmentSource, const std::string& name);
    GLuint id() const { return id_; }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

private:
    GLuint id_ = 0;
};

} // namespace engine
