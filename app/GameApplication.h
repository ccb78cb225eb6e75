#pragma once
#include "engine/Application.h"

// The application object the platform drives: fixes the drawing surface,
// shows the home scene first and pauses a running game when the app loses
// the foreground.
class GameApplication : public eng::Application {
public:
    GameApplication();
    ~GameApplication() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
