#include "interface/panel/PreviewModels.h"

CAnimButtonView MakePreviewView(i32 colourIndex, const CMeshButtonData* record)
{
	CAnimButtonView view;
	view.colourIndex = colourIndex;
	if (record)
	{
		view.distance = record->w2;
		view.offsetX = static_cast<float>(record->w0);
		view.offsetY = static_cast<float>(record->w1);
		view.angle = static_cast<float>(record->w3);
		view.tilt = record->w4;
	}
	return view;
}
