/** @file
 * The preview models of the panel and its pages: nine model slots per shown object (slot 0 the body, slots 1 to 4 the
 * parts of its four part slots, slots 5 to 8 the parts mounted on those) and the view record that says how they are
 * looked at.
 *
 * Main thread, or the game thread inside the tick's hold of the world semaphore.
 */
#pragma once

#include "gui/controls/AnimButton.h"
#include "platform/Types.h"

/**
 * How a preview is viewed: five values of an interface-model record of the parameter database. They go to the
 * animated button as distance (w2), offset x (w0), offset y (w1), heading (w3) and tilt (w4).
 */
struct CMeshButtonData
{
	i32 w0 = 0;
	i32 w1 = 0;
	float w2 = 2.0f;
	i32 w3 = 0;
	float w4 = 1.0f;
};

/** The view of an animated button for colour @p colourIndex and @p record; the default view without a record. */
CAnimButtonView MakePreviewView(i32 colourIndex, const CMeshButtonData* record);
/**
 * Reads the view record of version @p viewIndex of the interface-model table that special update @p n of the
 * parameter database names (3 or 4) into @p out: its five values, the third and fifth as float bits. 0 (and @p out
 * left alone) when the database has no such table or record, or the record carries fewer than five values.
 */
i32 ReadMeshButtonData(i32 n, i32 viewIndex, CMeshButtonData& out);

class CUnitDesign;
class CWorldObject;

/** The nine preview slots: 0 the body, 1 to 4 the parts of the four part slots, 5 to 8 what is mounted on those. */
using CPreviewModels = CModel* [AnimButtonModelCount];

/*
 * The preview loaders fill the nine slots of @p models (a model they replace is released; a slot they leave alone
 * keeps its model) and answer the view record of what they loaded, or null for the default view. A mesh that does not
 * load ends the loading at its slot. @p alternate 1 asks for the panel's view, 0 for the lists' view.
 */

/** A design: the chassis' mesh, each slot's part and the sub-part on it; a design without chassis empties all nine. */
const CMeshButtonData* LoadDesignPreviewModels(const CUnitDesign& design, CPreviewModels& models, i32 alternate);
/** An object as it stands: its own model and, for an active object, the models of its parts and what they carry. */
const CMeshButtonData* LoadUnitPreviewModels(CWorldObject* object, CPreviewModels& models, i32 alternate);
/** Definition @p recordId: its mesh and, for a building, the meshes of the four part definitions it names. */
const CMeshButtonData* LoadObjectPreviewModels(i32 recordId, CPreviewModels& models, i32 alternate);
/** A part definition: its mesh alone. */
const CMeshButtonData* LoadPartPreviewModel(i32 recordId, CPreviewModels& models, i32 alternate);
/** The mesh of the record that special update @p n of the parameter database links to, alone. */
const CMeshButtonData* LoadTablePreviewModel(i32 n, CPreviewModels& models, i32 alternate);
/** Releases the nine models and empties the slots. */
void ClearPreviewModels(CPreviewModels& models);
