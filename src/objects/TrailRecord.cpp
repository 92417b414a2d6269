/*
 * Swaps a particle's counted model, taking the new reference first so that setting the same model
 * again is harmless.
 */
#include "objects/TrailRecord.h"

#include "world/ModelCache.h"
#include "world/ModelPart.h"

constinit CObjectPool TrailPool(sizeof(CTrailRecord));

CTrailRecord::~CTrailRecord()
{
	SetModel(nullptr);
}

void CTrailRecord::SetModel(CModelPart* newModel)
{
	if (newModel)
	{
		newModel->AddRef();
	}
	CModelPart* old = model;
	model = newModel;
	if (old)
	{
		(void)ReleaseModel(old);
	}
}
