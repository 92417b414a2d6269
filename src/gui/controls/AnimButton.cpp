#include "gui/controls/AnimButton.h"

#include "base/GameTick.h"
#include "engine/frame/ModelPreview.h"
#include "engine/frame/ScreenAdjust.h"
#include "engine/model/Model.h"
#include "gui/LookTable.h"
#include "render/RenderDriver.h"

#include <algorithm>

namespace
{
/**
 * Button style bits that mean something else to a dialog (tab stop: full screen; BS_TOP and BS_BOTTOM: centring;
 * BS_LEFT: sliding; thick frame and border: shrinking): left out of the inner dialog's style, which lies exactly
 * over the button.
 */
constexpr u32 DialogMeaningBits =
	DialogMaximize | DialogThickFrame | DialogBorder | DialogCentre | DialogControlCentre | DialogSlides;
/** Tag of the look's light record: ambient and light colour words, then the light direction as three integers. */
constexpr i32 LightRecordTag = 4;
constexpr u32 LightRecordWords = 5;
} // namespace

CWindow* CModelViewDialog::GetParent()
{
	return button;
}

void CModelViewDialog::Draw(u32 flags)
{
	for (i32 i = 0; CWindow* child = GetChild(i); ++i)
	{
		child->Draw(flags & ~2u);
	}
}

i32 CModelViewDialog::Show(i32 show)
{
	if (!(stateFlags & WindowCreated))
	{
		return 0;
	}
	const i32 wasShown = (dialogState & DialogHidden) ? 0 : 1;
	if ((show != 0) != (wasShown != 0))
	{
		dialogState = show ? (dialogState & ~DialogHidden) : (dialogState | DialogHidden);
		Update();
	}
	return wasShown;
}

CAnimButton::~CAnimButton()
{
	for (CAnimButtonExtraModel& extra : extraModels)
	{
		(void)ReleaseModel(extra.model);
	}
	for (CModel*& model : models)
	{
		(void)ReleaseModel(model);
		model = nullptr;
	}
	if (modelView)
	{
		modelView->button = nullptr;
		modelView->Release();
	}
}

i32 CAnimButton::Create(u32 style, const CRect& templateRect, CDialog* newOwner, i32 newId, CLookTable* table)
{
	const u32 type = style & 0xF;
	if (type == 7 || (!(style & ButtonStylePushLike) && (type == 2 || type == 3 || type == 4 || type == 9)))
	{
		return 0;
	}
	if (!CButton::Create(newOwner, templateRect, style, newId, "", table ? table : GetLookTable(20), 0))
	{
		return 0;
	}
	state |= (style & ButtonStyleNotify) ? 0u : AnimButtonTimeDriven;
	state |= (style & ButtonStyleMultiLine) ? AnimButtonNoDepthTest : 0u;
	// Over the button in pixels, without a frame of its own.
	CModelViewDialog* view = new CModelViewDialog;
	view->button = this;
	if (!view->Create((style & ~DialogMeaningBits) | 0x400001, rect, GetLookTable(2)))
	{
		view->Release();
		return 0;
	}
	modelView = view;
	return 1;
}

void CAnimButton::SetSpinRaw(float x, float y, float z)
{
	spin[0] = x;
	spin[1] = y;
	spin[2] = z;
}

void CAnimButton::SetSpin(float x, float y, float z)
{
	const u32 rate = GetTickRate();
	const float perTick = 2.0f * 3.1415925f / static_cast<float>(rate != 0 ? rate : 1);
	SetSpinRaw(x * perTick, y * perTick, z * perTick);
}

void CAnimButton::GetSpin(float& x, float& y, float& z) const
{
	const float time = (state & AnimButtonTimeDriven) ? static_cast<float>(GameTickCounter) : 1.0f;
	x = spin[0] * time;
	y = spin[1] * time;
	z = spin[2] * time;
}

void CAnimButton::SetModels(CModel* const (&newModels)[AnimButtonModelCount], const CAnimButtonView& newView)
{
	for (i32 i = 0; i < AnimButtonModelCount; ++i)
	{
		// The new reference first: the same model may be given again.
		if (newModels[i] != nullptr)
		{
			newModels[i]->AddRef();
		}
		(void)ReleaseModel(models[i]);
		models[i] = newModels[i];
	}
	view = newView;
}

u32 CAnimButton::BackgroundColour()
{
	const CLookEntry* entry = lookTable ? lookTable->Find(GetLookId()) : nullptr;
	if (!entry)
	{
		return 0;
	}
	const CLookPart& centre = entry->parts[eLookCentre];
	if (centre.Width() >= 1 && centre.Height() >= 1)
	{
		return 0;
	}
	const u32* colour = FindLookProperty(entry->properties, 0);
	return colour ? colour[0] : 0xFF000000;
}

void CAnimButton::Draw(u32 flags)
{
	if (state & ControlHidden)
	{
		return;
	}
	// The fill is drawn even when it is fully transparent: at the far plane with the depth test off it replaces the
	// depth that the world and the window behind left in the client rectangle, so that the models are not hidden by it.
	const u32 colour = BackgroundColour();
	if (CRenderDriver::DrawScreenQuad)
	{
		const CRect client = GetClientRect();
		if (CRenderDriver::EnableTextures)
		{
			CRenderDriver::EnableTextures(nullptr);
		}
		if (CRenderDriver::SetBlendAlpha)
		{
			CRenderDriver::SetBlendAlpha();
		}
		const bool depthOff = QuadDepthTestOff && CRenderDriver::SetDepthTest;
		if (depthOff)
		{
			CRenderDriver::SetDepthTest(0);
		}
		CRenderDriver::DrawScreenQuad(static_cast<float>(client.left), static_cast<float>(client.right),
									  static_cast<float>(client.top), static_cast<float>(client.bottom), 0.0f, 0.0f,
									  0.0f, 0.0f, colour, DepthFar - 0.001f);
		if (depthOff)
		{
			CRenderDriver::SetDepthTest(1);
		}
	}
	DrawModels();
	for (i32 i = 0; CWindow* child = GetChild(i); ++i)
	{
		child->Draw(flags & ~2u);
	}
}

void CAnimButton::DrawModels()
{
	const CLookEntry* entry = lookTable ? lookTable->Find(GetLookId()) : nullptr;
	const u32* light = entry ? FindLookProperty(entry->properties, LightRecordTag) : nullptr;
	// The record's header (the word before its data) holds its length.
	if (light != nullptr && (light[-1] & 0xFFFF) >= LightRecordWords)
	{
		SetPreviewLight(light[0], light[1], static_cast<float>(static_cast<i32>(light[2])),
						static_cast<float>(static_cast<i32>(light[3])), static_cast<float>(static_cast<i32>(light[4])));
	}
	if (models[0] == nullptr || !DriverRunning)
	{
		return;
	}
	const bool depthOff = (state & AnimButtonNoDepthTest) != 0;
	if (depthOff)
	{
		CRenderDriver::SetDepthTest(0);
	}
	const float time = (state & AnimButtonTimeDriven) ? static_cast<float>(RenderedFrameCounter) : 1.0f;
	CPreviewModels set;
	set.Chassis = models[0];
	for (i32 j = 0; j < 4; ++j)
	{
		set.Mounted[j] = models[1 + j];
		set.MountedOnMounted[j] = models[5 + j];
	}
	const CRect client = GetClientRect();
	const i32 rect[4] = {client.left, client.top, client.right, client.bottom};
	previewResult = DrawModelPreview(set, rect, view.distance, view.angle, view.tilt, spin[0] * time, spin[1] * time,
									 spin[2] * time, view.offsetX, view.offsetY, static_cast<u32>(view.colourIndex));
	for (CAnimButtonExtraModel& extra : extraModels)
	{
		const float* p = extra.placement;
		extra.result = extra.model ? DrawPreviewPart(extra.model, p[3], p[4], extra.extra, p[0], p[1], p[2]) : 0;
	}
	EndModelPreview();
	if (depthOff)
	{
		CRenderDriver::SetDepthTest(1);
	}
}

namespace
{
/** The hash bucket of an extra model's key, which orders the drawing. */
u32 ExtraModelBucket(u32 key)
{
	return (key / 16) % 17;
}
} // namespace

void CAnimButton::SetExtraModel(u32 key, CModel* model, const float (&placement)[5], float extra)
{
	if (model != nullptr)
	{
		model->AddRef();
	}
	for (CAnimButtonExtraModel& record : extraModels)
	{
		if (record.key == key)
		{
			(void)ReleaseModel(record.model);
			record.model = model;
			std::copy(placement, placement + 5, record.placement);
			record.extra = extra;
			return;
		}
	}
	CAnimButtonExtraModel record;
	record.key = key;
	record.model = model;
	std::copy(placement, placement + 5, record.placement);
	record.extra = extra;
	// After the last record of the same or an earlier bucket.
	auto at = extraModels.begin();
	while (at != extraModels.end() && ExtraModelBucket(at->key) <= ExtraModelBucket(key))
	{
		++at;
	}
	extraModels.insert(at, record);
}

void CAnimButton::RemoveExtraModel(u32 key)
{
	for (auto at = extraModels.begin(); at != extraModels.end(); ++at)
	{
		if (at->key == key)
		{
			(void)ReleaseModel(at->model);
			extraModels.erase(at);
			return;
		}
	}
}

void CAnimButton::MoveExtraModel(u32 key, float x, float y, float z)
{
	for (CAnimButtonExtraModel& record : extraModels)
	{
		if (record.key == key)
		{
			record.placement[0] = x;
			record.placement[1] = y;
			record.placement[2] = z;
			return;
		}
	}
}

i32 CAnimButton::GetExtraModelResult(u32 key) const
{
	for (const CAnimButtonExtraModel& record : extraModels)
	{
		if (record.key == key)
		{
			return record.result;
		}
	}
	return 0;
}
