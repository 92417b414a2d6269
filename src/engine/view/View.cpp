#include "engine/view/View.h"

CCurrentView CurrentView = {
	{0.75f, 320.0f, 240.0f, {0, 0, 640, 480}, 0.0f, 480.0f, 640.0f, 0.0f, 1.0f, 0, 1},
	-1,
	{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
	1.0f,
};
