#pragma once
// The application object the platform drives. One exists per process.
#include <string>

#include "engine/FrameInterval.h"

namespace eng {

struct GLContextAttrs {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8, depthBits = 24, stencilBits = 8;
};

class Application {
public:
    Application();
    virtual ~Application();
    static Application* getInstance();

    virtual void initGLContextAttrs() {}
    // Start hook: returns true when the application is ready.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // The platform's frame interval (the platform reads it back).
    void setAnimationInterval(float seconds);
    void setAnimationInterval(float seconds, int reason);
    float getAnimationInterval() const { return animationInterval_; }
    int getAnimationIntervalReason() const { return intervalReason_; }

    static void setGLContextAttrs(const GLContextAttrs& a) { contextAttrs_ = a; }
    static const GLContextAttrs& getGLContextAttrs() { return contextAttrs_; }

    std::string getVersion() const;
    std::string getCurrentLanguageCode() const { return "en"; }
    const char* getPlatformName() const;

private:
    float animationInterval_ = kFrameInterval;
    int intervalReason_ = 0;
    static GLContextAttrs contextAttrs_;
};

}  // namespace eng
