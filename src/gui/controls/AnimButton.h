/** @file
 * `CAnimButton`: a push button whose face is a view of its own, filled with the look's background colour, with an
 * inner dialog (`CModelViewDialog`) whose controls lie over the view and move and draw with the button. The view
 * shows up to nine turning models through the 3D engine's model preview, lit by the look's light record; the button
 * keeps the models (counted), how they are viewed and their turning speeds.
 *
 * Main thread only.
 */
#pragma once

#include "gui/Dialog.h"
#include "gui/controls/Button.h"

#include <vector>

/** Animated-button state bits: turning follows the time; models drawn without depth test. */
constexpr u32 AnimButtonTimeDriven = 0x100000;
constexpr u32 AnimButtonNoDepthTest = 0x200000;

/** BS_ style bits of animated buttons: BS_NOTIFY turns by the caller's angles, BS_MULTILINE draws without depth. */
constexpr u32 ButtonStyleNotify = 0x4000;
constexpr u32 ButtonStyleMultiLine = 0x2000;

class CAnimButton;
class CModelPart;
using CModel = CModelPart;

/** Models a button shows: the chassis, the parts in its mount slots 0..3, and the part mounted on each of those. */
constexpr i32 AnimButtonModelCount = 9;

/**
 * How the button's models are viewed, in the order SetModels takes them: the side colour, the camera distance, the
 * offset of the models from the centre (cells), the camera's heading and tilt (radians).
 */
struct CAnimButtonView
{
	i32 colourIndex = 0;
	float distance = 2.0f;
	float offsetX = 0.0f;
	float offsetY = 0.0f;
	float angle = 0.0f;
	float tilt = 1.0f;
};

/** The inner dialog of an animated button: draws only its controls, over the button's view. */
class CModelViewDialog : public CDialog
{
public:
	CWindow* GetParent() override;
	void Draw(u32 flags) override;
	/** Shows or hides like a control: nonzero when it was shown before. */
	i32 Show(i32 show) override;

	/** The button that holds the dialog (not counted: the button holds the dialog). */
	CAnimButton* button = nullptr;
};

/**
 * A further model drawn in the button's view after its nine, under a key of the caller's: its offset from the view's
 * centre (x, y, z), its heading and pitch, and its roll (the record's extra value), with the engine's answer of the
 * last draw (1 when the pointer lay on it).
 */
struct CAnimButtonExtraModel
{
	u32 key = 0;
	CModel* model = nullptr; ///< counted
	float placement[5] = {};
	float extra = 0.0f;
	i32 result = 0;
};

class CAnimButton : public CButton
{
public:
	~CAnimButton() override;

	CWindow* GetChild(i32 index) override { return index == 0 ? modelView : nullptr; }
	void Draw(u32 flags) override;

	/**
	 * Creates the button from a BS_ style in look table 20 or @p table; 0 for group boxes and, unless push-like,
	 * for check boxes and radio buttons.
	 */
	i32 Create(u32 style, const CRect& rect, CDialog* newOwner, i32 newId, CLookTable* table);
	/** Turning speeds in radians per tick, as given. */
	void SetSpinRaw(float x, float y, float z);
	/** Turning speeds in turns per second, turned into radians per tick at the current tick rate. */
	void SetSpin(float x, float y, float z);
	/** The current turn angles: speed x the game tick when time-driven, else the speeds. */
	void GetSpin(float& x, float& y, float& z) const;
	/** Replaces the nine models (counted; null where empty, nothing drawn without slot 0) and the view. */
	void SetModels(CModel* const (&newModels)[AnimButtonModelCount], const CAnimButtonView& newView);
	void SetViewParams(const CAnimButtonView& newView) { view = newView; }
	/** The background colour of the current look: 0 over a drawn centre, else its colour record or opaque black. */
	u32 BackgroundColour();
	/** Lights the preview from the look's light record and draws the models into the client rectangle. */
	void DrawModels();

	/** Adds the extra model of @p key (counted), or replaces the one it has. */
	void SetExtraModel(u32 key, CModel* model, const float (&placement)[5], float extra);
	void RemoveExtraModel(u32 key);
	/** Replaces the offset (the first three placement values) of the extra model of @p key. */
	void MoveExtraModel(u32 key, float x, float y, float z);
	/** The engine's answer for the extra model of @p key at the last draw; 0 when there is none. */
	i32 GetExtraModelResult(u32 key) const;

	CModelViewDialog* modelView = nullptr;
	CModel* models[AnimButtonModelCount] = {};
	CAnimButtonView view;
	float spin[3] = {0.125f, 0.0f, 0.0f};
	/** What the preview answered at the last draw: 1 when the pointer lay on a drawn model. */
	i32 previewResult = 0;
	/** The extra models in drawing order: by bucket ((key / 16) mod 17), then in the order they were added. */
	std::vector<CAnimButtonExtraModel> extraModels;
};
