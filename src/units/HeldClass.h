/** @file
 * The class test of a held reference that a loaded record must pass: a damaged record may name an object of another
 * class, which the loading object drops.
 */
#pragma once

#include "base/RefCounted.h"
#include "platform/Types.h"
#include "world/ClassIds.h"

/** 1 when the held object, if any, is of class @p classId. */
template <class T>
bool HoldsClass(const CRefHolder<T>& held, u32 classId)
{
	return !held || IsOfClass(held.Get(), classId);
}
