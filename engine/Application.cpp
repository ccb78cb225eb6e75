/*
 * Registers the application object on construction, holds the frame interval for the platform and
 * names the version and platform.
 */
#include "engine/Application.h"

#include "engine/FrameInterval.h"

namespace eng {

namespace {
Application* gApplication = nullptr;
}

GLContextAttrs Application::contextAttrs_;

Application::Application() {
    gApplication = this;
}

Application::~Application() {
    // Destroying an older object leaves a later one registered.
    if (gApplication == this) gApplication = nullptr;
}

Application* Application::getInstance() {
    return gApplication;
}

void Application::setAnimationInterval(float seconds) {
    setAnimationInterval(seconds, 0);
}

void Application::setAnimationInterval(float seconds, int reason) {
    // Zero, negative and NaN intervals fail this test and fall back to the default.
    animationInterval_ = seconds > 0.f ? seconds : kFrameInterval;
    intervalReason_ = reason;
}

std::string Application::getVersion() const {
    return "1.0";
}

const char* Application::getPlatformName() const {
#if defined(__EMSCRIPTEN__)
    return "web";
#elif defined(__ANDROID__)
    return "android";
#else
    return "linux";
#endif
}

}  // namespace eng
