#pragma once
// Stand-in element for the containers of entity kinds whose class has not
// joined the game yet: the container exists, keeps its place in the member
// and walk order, and stays empty.
struct AbsentEntity {};
