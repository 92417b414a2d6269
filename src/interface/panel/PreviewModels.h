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

/**
 * The value of an object definition that holds its interface-model index: the version of its view record in the
 * interface-model tables.
 */
constexpr i32 eWordInterfaceModel = 3;

/**
 * The view record at version @p viewIndex of the interface-model table that special update @p n names (3 or 4), or
 * null when there is none. The record stays where it is for the rest of the run; reading it again
 * after another database was loaded refreshes its values in place.
 */
const CMeshButtonData* FindMeshButtonData(i32 n, i32 viewIndex);
/** The view record of definition @p recordId: from table 3 for @p alternate 1, from table 4 for 0; null none. */
const CMeshButtonData* FindDefinitionView(i32 recordId, i32 alternate);

class CUnitDesign;
class CWorldObject;

/** The nine preview slots: 0 the body, 1 to 4 the parts of the four part slots, 5 to 8 what is mounted on those. */
using CPreviewModels = CModel* [AnimButtonModelCount];

/*
 * The preview loaders fill the nine slots of @p models (a model they replace is released; a slot they leave alone
 * keeps its model) and answer the view record of what they loaded (FindDefinitionView of its definition), or null for
 * the default view. A mesh that does not load ends the loading at its slot; the view record is answered all the same.
 * @p alternate 1 takes the view from the table of special update 3 (the buttons of the panel, its pages and the
 * designer's choices), 0 from that of special update 4 (the designer's large preview).
 */

/** A design: the chassis' mesh, each slot's part and the sub-part on it; a design without chassis empties all nine. */
const CMeshButtonData* LoadDesignPreviewModels(const CUnitDesign& design, CPreviewModels& models, i32 alternate);
/** An object as it stands: its own model and, for an active object, the models of its parts and what they carry. */
const CMeshButtonData* LoadUnitPreviewModels(CWorldObject* object, CPreviewModels& models, i32 alternate);
/** Definition @p recordId: its mesh and, for a building, the meshes of the four part definitions it names. */
const CMeshButtonData* LoadObjectPreviewModels(i32 recordId, CPreviewModels& models, i32 alternate);
/** A part definition: its mesh alone. */
const CMeshButtonData* LoadPartPreviewModel(i32 recordId, CPreviewModels& models, i32 alternate);
/**
 * The mesh of the record that special update @p n of the parameter database links to, alone; its view is the record
 * at that link's version.
 */
const CMeshButtonData* LoadTablePreviewModel(i32 n, CPreviewModels& models, i32 alternate);
/** Entries of the player-interface mesh record (special update 8): as many mesh names, then as many view indices. */
constexpr i32 eInterfaceMeshCount = 8;
/**
 * The mesh of entry @p entry of the player-interface mesh record alone in slot 0, the other slots emptied; its view is
 * the record of table 3 at the entry's view index. All nine emptied and null without the record or the entry.
 */
const CMeshButtonData* LoadInterfaceMeshPreviewModel(i32 entry, CPreviewModels& models);
/** Releases the nine models and empties the slots. */
void ClearPreviewModels(CPreviewModels& models);
