#include "interface/panel/PreviewModels.h"

#include "buildings/Building.h"
#include "engine/model/Model.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"
#include "world/UnitDesign.h"

#include <cstring>
#include <map>
#include <mutex>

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

namespace
{

/** The record of version @p viewIndex of the interface-model table that special update @p n names, or null. */
const CParameterRecord* ViewTableRecord(i32 n, i32 viewIndex)
{
	const i32 linked =
		n > 0 && n < CParameterDatabase::eSpecialUpdateCount ? ParameterDatabase.GetSpecialUpdateId(n) : -1;
	if (linked == -1 || viewIndex < 0 || viewIndex > 0xFFFF)
	{
		return nullptr;
	}
	const CParameterRecord* record = ParameterDatabase.GetRecord((linked & ~0xFFFF) | viewIndex);
	return record && record->GetValueCount() >= 5 ? record : nullptr;
}

/** The five view values of @p record: the third and fifth are float bits. */
CMeshButtonData ViewValues(const CParameterRecord& record)
{
	const auto asFloat = [&record](i32 index)
	{
		const u32 bits = static_cast<u32>(record.GetWord(index));
		float value = 0.0f;
		std::memcpy(&value, &bits, sizeof value);
		return value;
	};
	CMeshButtonData out;
	out.w0 = record.GetWord(0);
	out.w1 = record.GetWord(1);
	out.w2 = asFloat(2);
	out.w3 = record.GetWord(3);
	out.w4 = asFloat(4);
	return out;
}
} // namespace

i32 ReadMeshButtonData(i32 n, i32 viewIndex, CMeshButtonData& out)
{
	const CParameterRecord* record = ViewTableRecord(n, viewIndex);
	if (!record)
	{
		return 0;
	}
	out = ViewValues(*record);
	return 1;
}

const CMeshButtonData* FindMeshButtonData(i32 n, i32 viewIndex)
{
	const CParameterRecord* record = ViewTableRecord(n, viewIndex);
	if (!record)
	{
		return nullptr;
	}
	// The database keeps its values as numbers; the decoded views live here, one per table and version, for as long
	// as the program runs (the pages keep the pointers). A view read again after another database was loaded takes
	// the new values in its old place. The lock covers the main thread and the game thread both asking.
	static std::mutex lock;
	static std::map<i32, CMeshButtonData> views;
	const CMeshButtonData values = ViewValues(*record);
	const std::lock_guard<std::mutex> hold(lock);
	CMeshButtonData& kept = views[(n << 16) | viewIndex];
	if (std::memcmp(&kept, &values, sizeof values) != 0)
	{
		kept = values;
	}
	return &kept;
}

const CMeshButtonData* FindDefinitionView(i32 recordId, i32 alternate)
{
	const i32 viewIndex = recordId == -1 ? -1 : GetDefinitionValue(recordId, eWordInterfaceModel, -1);
	return FindMeshButtonData(alternate ? 3 : 4, viewIndex);
}

namespace
{

/** Puts @p model (a reference the caller gives up; null empties the slot) into slot @p slot. */
void Put(CPreviewModels& models, i32 slot, CModel* model)
{
	if (models[slot])
	{
		(void)ReleaseModel(models[slot]);
	}
	models[slot] = model;
}

/** The model of mesh @p name (counted), or null for no name or a mesh that does not load. */
CModel* MeshModel(const char* name)
{
	return name && *name ? GetModel(name) : nullptr;
}

/** The mesh model of definition @p recordId (counted), or null. */
CModel* DefinitionModel(i32 recordId)
{
	const CParameterRecord* record = recordId == -1 ? nullptr : GetDefinitionRecord(recordId);
	return record ? MeshModel(record->GetModelName()) : nullptr;
}

/**
 * Slot @p slot from definition @p recordId: -1 empties it; 1 when it was filled or emptied, 0 when the mesh did not
 * load (the loading stops there).
 */
i32 PutDefinition(CPreviewModels& models, i32 slot, i32 recordId)
{
	if (recordId == -1)
	{
		Put(models, slot, nullptr);
		return 1;
	}
	CModel* model = DefinitionModel(recordId);
	if (!model)
	{
		return 0;
	}
	Put(models, slot, model);
	return 1;
}

/** Slots @p from .. 8 emptied. */
void ClearFrom(CPreviewModels& models, i32 from)
{
	for (i32 slot = from; slot < AnimButtonModelCount; ++slot)
	{
		Put(models, slot, nullptr);
	}
}

/** Slot @p slot takes @p object's own model (a new reference); 0 when it has none. */
i32 PutObject(CPreviewModels& models, i32 slot, CWorldObject* object)
{
	if (!object)
	{
		Put(models, slot, nullptr);
		return 1;
	}
	if (!object->model)
	{
		return 0;
	}
	object->model->AddRef();
	Put(models, slot, object->model);
	return 1;
}
} // namespace

void ClearPreviewModels(CPreviewModels& models)
{
	ClearFrom(models, 0);
}

const CMeshButtonData* LoadDesignPreviewModels(const CUnitDesign& design, CPreviewModels& models, i32 alternate)
{
	if (design.chassis == -1)
	{
		ClearPreviewModels(models);
		return nullptr;
	}
	const CMeshButtonData* view = FindDefinitionView(design.chassis, alternate);
	if (!PutDefinition(models, 0, design.chassis))
	{
		return view;
	}
	for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
	{
		const CUnitDesignSlot& slot = design.slots[i];
		if (!PutDefinition(models, 1 + i, slot.part) ||
			!PutDefinition(models, 5 + i, slot.part == -1 ? -1 : slot.subPart))
		{
			break;
		}
	}
	return view;
}

const CMeshButtonData* LoadUnitPreviewModels(CWorldObject* object, CPreviewModels& models, i32 alternate)
{
	if (!object)
	{
		return nullptr;
	}
	const CMeshButtonData* view = FindDefinitionView(object->definitionId, alternate);
	if (!PutObject(models, 0, object))
	{
		return view;
	}
	CActive* active = dynamic_cast<CActive*>(object);
	for (i32 i = 0; i < 4; ++i)
	{
		CWorldObject* part = active ? active->parts[i] : nullptr;
		if (!PutObject(models, 1 + i, part) || !PutObject(models, 5 + i, part ? part->GetPart(0) : nullptr))
		{
			break;
		}
	}
	return view;
}

const CMeshButtonData* LoadObjectPreviewModels(i32 recordId, CPreviewModels& models, i32 alternate)
{
	const CParameterRecord* record = recordId == -1 ? nullptr : GetDefinitionRecord(recordId);
	if (!record)
	{
		return nullptr;
	}
	const CMeshButtonData* view = FindDefinitionView(recordId, alternate);
	if (!PutDefinition(models, 0, recordId))
	{
		return view;
	}
	const bool building = IsClassId(static_cast<u32>(record->GetWord(0)), eClassBuilding);
	for (i32 i = 0; i < 4; ++i)
	{
		// A building names its four part definitions at every second word from the first.
		const i32 part = building ? GetDefinitionValue(recordId, CBuilding::eWordFirstPartDefinition + 2 * i, -1) : -1;
		if (!PutDefinition(models, 1 + i, part))
		{
			return view;
		}
	}
	ClearFrom(models, 5);
	return view;
}

const CMeshButtonData* LoadPartPreviewModel(i32 recordId, CPreviewModels& models, i32 alternate)
{
	if (recordId == -1 || !GetDefinitionRecord(recordId))
	{
		return nullptr;
	}
	const CMeshButtonData* view = FindDefinitionView(recordId, alternate);
	if (PutDefinition(models, 0, recordId))
	{
		ClearFrom(models, 1);
	}
	return view;
}

const CMeshButtonData* LoadTablePreviewModel(i32 n, CPreviewModels& models, i32 alternate)
{
	const i32 linked =
		n > 0 && n < CParameterDatabase::eSpecialUpdateCount ? ParameterDatabase.GetSpecialUpdateId(n) : -1;
	if (linked == -1)
	{
		return nullptr;
	}
	// The view is the one at the index the special update stores: the version of the record it links to.
	const CMeshButtonData* view = FindMeshButtonData(alternate ? 3 : 4, linked & 0xFFFF);
	if (PutDefinition(models, 0, linked))
	{
		ClearFrom(models, 1);
	}
	return view;
}

const CMeshButtonData* LoadInterfaceMeshPreviewModel(i32 entry, CPreviewModels& models)
{
	ClearPreviewModels(models);
	const CParameterRecord* record = entry >= 0 && entry < eInterfaceMeshCount
										 ? ParameterDatabase.GetRecord(ParameterDatabase.GetSpecialUpdateId(8))
										 : nullptr;
	if (!record)
	{
		return nullptr;
	}
	Put(models, 0, MeshModel(record->GetText(entry)));
	return record->GetValueCount() > eInterfaceMeshCount + entry
			   ? FindMeshButtonData(3, record->GetWord(eInterfaceMeshCount + entry))
			   : nullptr;
}
