#include "engine/model/Model.h"

#include "base/RefArray.h"

namespace
{
CRefArray<CModel> ModelCache;
} // namespace

CModel* GetModel(const char* name)
{
	if (!name)
	{
		return nullptr;
	}
	for (CModel* model : ModelCache)
	{
		if (EqualsNoCase(model->name, name))
		{
			model->AddRef();
			return model;
		}
	}
	return nullptr;
}

void ReleaseModel(CModel* model)
{
	if (model)
	{
		model->Release();
	}
}

void AddModelToCache(CModel* model)
{
	if (!model)
	{
		return;
	}
	for (CModel*& cached : ModelCache)
	{
		if (EqualsNoCase(cached->name, model->name.Text()))
		{
			CModel* old = cached;
			cached = model;
			old->Release();
			return;
		}
	}
	ModelCache.Add(model);
}

void ClearModelCache()
{
	ModelCache.SetSize(0, -1, 1);
}

void GetSlotPosition(const CModel*, i32, u8, CShortTriple& out)
{
	// No model carries anchor points yet.
	out.x = static_cast<i16>(0x8000);
	out.y = 0;
	out.z = 0;
}
