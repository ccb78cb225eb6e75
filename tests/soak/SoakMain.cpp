// Runs the game headless for a long time from the home scene, as an unattended
// machine would: the home scene starts the demo when nobody touches it, the
// demo's hero dies, the game goes home, and round again. Prints each scene
// change, the resident memory and the live heap after the first ten minutes
// of play and at the end, and fails when memory grew by more than the
// allowance between the two. Leaks and memory errors are the sanitizers'
// part (tests/soak/run).
//
// Under AddressSanitizer the resident figure is mostly the sanitizer's own
// (shadow memory, quarantine, size-class regions it never gives back), so
// there the live heap, as the sanitizer's allocator counts it, decides; in a
// plain build both must stay within the allowance.
//
// A demo that beats the story's boss ends on the end-game scene, which waits
// for a touch for ever. So that the loop goes on, an attendant taps "Next"
// there (and "home" on a game-over scene) after half a minute of waiting, and
// the taps are counted in the report.
//
// usage: quillop_soak [--frames N] [--seed N] [--store PATH] [--checkpoint N] [--allowance-mb N]
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of live heap bytes (declared here: not every
// compiler installs the sanitizer headers).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define QUILLOP_SOAK_ASAN 1
#else
#include <malloc.h>
#endif

#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "menu/MenuButtons.h"
#include "platform/headless/FrameDriver.h"
#include "scenes/front/EndGameScene.h"
#include "scenes/front/GameOverScene.h"

namespace {

constexpr float kFrame = eng::kFrameInterval;

// Resident memory in kB, from /proc (getrusage only knows the peak).
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Bytes handed out by malloc and not freed.
long liveHeapKb() {
#ifdef QUILLOP_SOAK_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#endif
}

std::string runningScene() {
    const eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    return scene ? scene->getSceneName() : "";
}

// The attendant's tap on the centre of `node`; false when there is no node.
bool tap(const eng::Node* node) {
    if (!node || !node->getParent()) return false;
    const eng::Rect box = node->getBoundingBox();
    const eng::Vec2 centre = node->getParent()->convertToWorldSpace(
        {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2});
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    dispatcher->dispatchTouchBegan(0, centre);
    dispatcher->dispatchTouchEnded(0, centre);
    return true;
}

// Taps whatever leads on from a scene that waits for a touch.
bool tapOn() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (auto* end = dynamic_cast<EndGameScene*>(scene)) return tap(end->getNextLabel());
    if (auto* over = dynamic_cast<GameOverScene*>(scene)) {
        return over->getButtons() && tap(over->getButtons()->getButton(MenuButtons::ButtonHome));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t frames = 650000;     // three hours at 60 frames a second
    uint64_t checkpoint = 36000;  // ten minutes
    long allowanceKb = 5 * 1024;
    platform::Options options;
    options.headless = true;
    options.seed = 1;
    options.storePath = ":memory:";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            std::fprintf(stderr, "quillop_soak: %s needs a value\n", arg.c_str());
            return 2;
        }
        ++i;
        if (arg == "--frames") {
            frames = std::strtoull(value, nullptr, 10);
        } else if (arg == "--seed") {
            options.seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
        } else if (arg == "--store") {
            options.storePath = value;
        } else if (arg == "--checkpoint") {
            checkpoint = std::strtoull(value, nullptr, 10);
        } else if (arg == "--allowance-mb") {
            allowanceKb = std::strtol(value, nullptr, 10) * 1024;
        } else {
            std::fprintf(stderr, "quillop_soak: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    options.frames = frames;

    long checkpointKb = -1, endKb = -1, checkpointHeapKb = -1, endHeapKb = -1;
    std::map<std::string, int> entered;
    int attendantTaps = 0;
    constexpr uint64_t kPatience = 1800;  // frames a waiting scene is left alone
    int status = 0;
    {
        platform::FrameDriver driver(options);
        std::string error;
        if (!driver.start(error)) {
            std::fprintf(stderr, "quillop_soak: %s\n", error.c_str());
            return 2;
        }
        std::string scene = runningScene();
        uint64_t sceneSince = 0;
        std::printf("frame 0: %s\n", scene.c_str());
        while (!driver.finished()) {
            if (driver.frameIndex() - sceneSince >= kPatience && scene != "HomeScene" &&
                scene != "GameScene") {
                if (tapOn()) ++attendantTaps;
                sceneSince = driver.frameIndex();
            }
            driver.frame(kFrame);
            const std::string now = runningScene();
            if (now != scene) {
                ++entered[now];
                sceneSince = driver.frameIndex();
                std::printf("frame %llu: %s -> %s\n", static_cast<unsigned long long>(driver.frameIndex()),
                            scene.c_str(), now.c_str());
                scene = now;
            }
            if (driver.frameIndex() == checkpoint) {
                checkpointKb = residentKb();
                checkpointHeapKb = liveHeapKb();
                std::printf("frame %llu: resident %ld kB, heap %ld kB (checkpoint)\n",
                            static_cast<unsigned long long>(checkpoint), checkpointKb, checkpointHeapKb);
            }
            if (driver.frameIndex() % 60000 == 0) {
                std::printf("frame %llu: resident %ld kB, heap %ld kB\n",
                            static_cast<unsigned long long>(driver.frameIndex()), residentKb(), liveHeapKb());
            }
            std::fflush(stdout);
        }
        endKb = residentKb();
        endHeapKb = liveHeapKb();
        std::printf("frame %llu: resident %ld kB, heap %ld kB at the end\n",
                    static_cast<unsigned long long>(driver.frameIndex()), endKb, endHeapKb);
        if (driver.frameIndex() != frames) {
            std::printf("the run ended early, at frame %llu\n",
                        static_cast<unsigned long long>(driver.frameIndex()));
            status = 1;
        }
        if (driver.finish() != 0) status = 1;
    }
    std::printf("demos started: %d, returns home: %d, end-game scenes: %d, attendant taps: %d\n",
                entered["GameScene"], entered["HomeScene"], entered["EndGameScene"], attendantTaps);
    if (checkpointKb > 0) {
        std::printf("after frame %llu: resident memory %+ld kB, live heap %+ld kB (allowed %ld kB)\n",
                    static_cast<unsigned long long>(checkpoint), endKb - checkpointKb,
                    endHeapKb - checkpointHeapKb, allowanceKb);
        if (endHeapKb - checkpointHeapKb > allowanceKb) {
            std::printf("the live heap grew too much\n");
            status = 1;
        }
#ifndef QUILLOP_SOAK_ASAN
        if (endKb - checkpointKb > allowanceKb) {
            std::printf("resident memory grew too much\n");
            status = 1;
        }
#endif
    }
    if (entered["GameScene"] == 0) {
        std::printf("the home scene never started the demo\n");
        status = 1;
    }
    std::printf("soak %s\n", status == 0 ? "passed" : "FAILED");
    return status;
}
