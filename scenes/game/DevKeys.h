#pragma once
// The keyboard's developer keys (flocks, snakes, boxes, pick-ups and blasts on
// demand) reach the play scene only when the platform switches them on
// (the --dev option). Escape and P work without them.
void setDevKeysEnabled(bool enabled);
bool devKeysEnabled();
