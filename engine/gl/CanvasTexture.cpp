/*
 * Draws one object's UI tree into an offscreen texture at a limited rate. update counts down to
 * the next redraw, which finds the object, creates the target on first need, lays out the tree and
 * has the UiRenderer draw it. Both return true only when a new picture was drawn. A GL context
 * must be current.
 */
#include "engine/gl/CanvasTexture.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/gl/UiRenderer.h"

namespace engine {

CanvasTexture::~CanvasTexture() {
    if (texture_) glDeleteTextures(1, &texture_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
}

bool CanvasTexture::ensureTarget() {
    // One attempt only: a failure is remembered, so its warning is logged once.
    if (targetTried_) return targetOk_;
    targetTried_ = true;
    if (setup_.width <= 0 || setup_.height <= 0) return false;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, setup_.width, setup_.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter needs mipmaps, which this texture lacks.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    targetOk_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!targetOk_) Log::warning("screen texture \"" + setup_.texture + "\": no offscreen target on this driver; not shown");
    return targetOk_;
}

bool CanvasTexture::update(SceneManager& scenes, UiRenderer& ui, float dt) {
    due_ -= dt;
    // While nothing is live the countdown is ignored, so an object that appears late is drawn at
    // the next call.
    if (live_ && due_ > 0) return false;
    return redraw(scenes, ui);
}

bool CanvasTexture::redraw(SceneManager& scenes, UiRenderer& ui) {
    // A rate of 4 waits 0.25 seconds; a rate of 0 redraws at every update.
    due_ = setup_.perSecond > 0 ? 1.0f / setup_.perSecond : 0;
    const std::string& path = setup_.object;
    const std::size_t slash = path.find('/');
    // "Menu/Panel/Score" finds "Menu" by name, then "Panel/Score" beneath it.
    Handle<GameObject> root = scenes.findByName(path.substr(0, slash));
    if (root && slash != std::string::npos) root = root->find(std::string_view(path).substr(slash + 1));
    live_ = false;
    if (!root || !ensureTarget()) return false;
    GLint previous = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float aspect = static_cast<float>(setup_.width) / static_cast<float>(setup_.height);
    // A 512 by 256 texture with canvas height 600 gets a 1200 by 600 canvas.
    layout_.buildTree(*root, {setup_.canvasHeight * aspect, setup_.canvasHeight});
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, setup_.width, setup_.height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ui.draw(layout_, setup_.width, setup_.height);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    live_ = true;
    ++draws_;
    return true;
}

} // namespace engine
