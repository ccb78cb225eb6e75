#pragma once
// A base for the game's entities. They hold their display nodes through
// plain pointers and are kept by value in the scene's containers: a copy
// would share the nodes and take them off their layer twice, so copies are
// deleted; moves, which containers need, stay.
struct MoveOnly {
    MoveOnly() = default;
    MoveOnly(const MoveOnly&) = delete;
    MoveOnly& operator=(const MoveOnly&) = delete;
    MoveOnly(MoveOnly&&) = default;
    MoveOnly& operator=(MoveOnly&&) = default;
    ~MoveOnly() = default;
};
