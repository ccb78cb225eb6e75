#pragma once
#include <memory>

#include "engine/Application.h"

// The native entry: the platform calls this once per process.
std::unique_ptr<eng::Application> createGameApplication();
