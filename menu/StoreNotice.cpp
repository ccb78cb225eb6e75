/*
 * Turns the store's health into a line of text and keeps a label in step with it; the constructor
 * calls refresh() once, later calls are the owner's.
 */
#include "menu/StoreNotice.h"

#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/store/KeyValueStore.h"

namespace {

constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";

}  // namespace

StoreNotice::StoreNotice(eng::Node* layer, eng::Vec2 at, int z) : layer_(layer), at_(at), z_(z) {
    refresh();
}

std::string StoreNotice::text() {
    switch (eng::KeyValueStore::getInstance()->health()) {
        case eng::KeyValueStore::Health::Failing:
            return "Scores not saved yet: the game keeps trying";
        case eng::KeyValueStore::Health::MemoryOnly:
            return "Scores can't be saved: kept until you quit";
        default:
            return "";
    }
}

void StoreNotice::refresh() {
    const std::string now = text();
    // shown_ starts empty, so while saving works even the first call ends here and label_ stays
    // null.
    if (now == shown_) return;
    shown_ = now;
    if (!label_) {
        // White on a dark edge reads on the sky, the grass and the panels.
        label_ = eng::Label::createWithTTF(now, kFont, 5);
        label_->setColor({255, 255, 255});
        label_->enableOutline({120, 0, 0, 255}, 1);
        label_->setPosition(at_);
        layer_->addChild(label_, z_);
    }
    label_->setString(now);
    // Once saving works again the label is hidden, not removed, and serves the next failure.
    label_->setVisible(!now.empty());
}
