#pragma once
// What hit an enemy or a box, as every isHit takes it and getWhatHitMe
// reports it; NotHit until the first hit.
enum HitSource : unsigned { NotHit = 0, HitByBullet = 1, HitByBlast = 2 };
