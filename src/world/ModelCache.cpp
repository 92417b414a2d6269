#include "world/ModelCache.h"

#include "base/DynArray.h"
#include "base/HashMap.h"
#include "world/ModelLoader.h"
#include "world/ModelPart.h"

#include <utility>

ModelLoaderFunction ModelLoader = nullptr;

namespace
{
/**
 * The cache by name. The key is the name asked for, copied into the entry: a text mesh renames itself after its root
 * object, so the model's own Name is not the key, and removal finds the entry by the model pointer.
 */
CHashMap<CStringKeys, CModelPart*> ModelTable(17);
/** Every model GetModel loaded or AddModelToCache entered, holding one reference each until ReleaseAllModels. */
CDynArray<CModelPart*> LoadedModels;

void RemoveFromModelTable(const CModelPart* model)
{
	for (auto* node = ModelTable.First(); node;)
	{
		auto* next = ModelTable.Next(node);
		if (node->value == model)
		{
			ModelTable.RemoveNode(node);
			if (ModelTable.Count() == 0)
			{
				return;
			}
		}
		node = next;
	}
}
} // namespace

CModelPart* GetModel(const char* name)
{
	if (!name)
	{
		return nullptr;
	}
	if (CModelPart** found = ModelTable.Lookup(name))
	{
		(*found)->AddRef();
		return *found;
	}
	CModelPart* model = ModelLoader ? ModelLoader(name) : nullptr;
	if (model)
	{
		model->AddRef();
		LoadedModels.Add(model);
		ModelTable.Insert(CCountedString(name), model);
	}
	return model;
}

i32 ReleaseModel(CModelPart* model)
{
	if (!model)
	{
		return 0;
	}
	if (--model->RefCount > 0)
	{
		return model->RefCount;
	}
	RemoveFromModelTable(model);
	delete model;
	return 0;
}

void ReleaseAllModels()
{
	// Released from a copy: a model's destructor may release models of its own (an effect's mesh).
	CDynArray<CModelPart*> models;
	std::swap(models, LoadedModels);
	for (i32 i = 0; i < models.count; ++i)
	{
		ReleaseModel(models[i]);
	}
}

void AddModelToCache(CModelPart* model)
{
	if (!model)
	{
		return;
	}
	if (CModelPart** found = ModelTable.Lookup(model->Name.Text()))
	{
		*found = model;
	}
	else
	{
		ModelTable.Insert(model->Name, model);
	}
	LoadedModels.Add(model);
}

void ClearModelCache()
{
	ReleaseAllModels();
}

i32 GetModelTableCount()
{
	return ModelTable.Count();
}
