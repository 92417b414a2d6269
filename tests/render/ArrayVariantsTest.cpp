// The growable-array variants defined with the transform: what dropping and destroying their elements releases.
#include "render/ArrayVariants.h"

#include "base/RefCounted.h"

#include <gtest/gtest.h>

namespace
{
/** A counted object that reports its destruction. */
class CCountedProbe : public CRefCounted
{
public:
	explicit CCountedProbe(i32* destroyed) : destroyed(destroyed) {}
	~CCountedProbe() override { ++*destroyed; }

private:
	i32* destroyed;
};
} // namespace

TEST(ArrayVariantsTest, DestroyWithoutBlockReleasesNothing)
{
	CRefPtrArray refs;
	refs.Destroy();
	EXPECT_EQ(refs.items, nullptr);
	CIntStringArray strings;
	strings.SetSize(0, 7, 1);
	strings.Destroy();
	EXPECT_EQ(strings.growBy, 7);
	EXPECT_EQ(strings.count, 0);
}

TEST(ArrayVariantsTest, ReferenceVariantsSkipNullAndReleaseEachReferenceOnce)
{
	i32 destroyed = 0;
	CCountedProbe* shared = new CCountedProbe(&destroyed);
	CCountedProbe* kept = new CCountedProbe(&destroyed); // the creator's reference stays outside the arrays

	CRefPtrArray refs;
	refs.SetSize(3, -1, 1);
	EXPECT_EQ(refs[0], nullptr); // new slots are null
	shared->AddRef();
	refs[0] = shared;
	refs[2] = kept;
	kept->AddRef();

	CIntRefArray pairs;
	pairs.SetSize(2, -1, 1);
	EXPECT_EQ(pairs[1].Ref, nullptr);
	pairs[1] = CIntRefEntry(5, shared); // takes over the creator's reference

	refs.Destroy();
	EXPECT_EQ(refs.items, nullptr);
	EXPECT_EQ(refs.count, 0);
	EXPECT_EQ(shared->refCount, 1);
	EXPECT_EQ(kept->refCount, 1);
	EXPECT_EQ(destroyed, 0);

	pairs.Destroy();
	EXPECT_EQ(destroyed, 1); // the last reference of `shared`
	kept->Release();
	EXPECT_EQ(destroyed, 2);
	// Destroyed arrays are valid empty arrays: growing again and the destructor work.
	pairs.SetSize(1, -1, 1);
	EXPECT_EQ(pairs[0].Ref, nullptr);
}

TEST(ArrayVariantsTest, StringVariantsReleaseTheirStrings)
{
	CCountedString text("shared text");
	CIntStringArray numbered;
	CStringIntArray named;
	numbered.SetSize(2, -1, 1);
	named.SetSize(2, -1, 1);
	EXPECT_TRUE(numbered[0].Text.IsNull());
	numbered[1].Text = text;
	named[0].Text = text;
	named[0].Value = 9;
	EXPECT_EQ(text.RefCount(), 3);

	numbered.SetSize(1, -1, 1); // shrinking drops the second element's string
	EXPECT_EQ(text.RefCount(), 2);
	named.Destroy();
	EXPECT_EQ(text.RefCount(), 1);
}

TEST(ArrayVariantsTest, ValueArraysFollowTheGrowthRule)
{
	CValueArray<CGlideScratchRecord> scratch;
	scratch.SetSize(10000, -1, 1);
	EXPECT_EQ(scratch.capacity, 10000);
	scratch[9999].Words[9] = 7;
	scratch.SetSize(10001, -1, 1);
	EXPECT_EQ(scratch.capacity, 10000 + 1024);
	EXPECT_EQ(scratch[9999].Words[9], 7u);
	EXPECT_EQ(scratch[10000].Words[0], 0u);
	scratch.Destroy();
	EXPECT_EQ(scratch.items, nullptr);
}
