#include "base/ObjectArchive.h"

#include "FileSystemFixture.h"
#include "base/DataFile.h"
#include "base/Memory.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/SharedObject.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace
{
constexpr u32 NodeClassId = 0x7001;
constexpr u32 RecordClassId = 0x7002;
/** A node saved with this value answers 0 from its Load, after reading everything. */
constexpr u32 FailingValue = 0xDEAD;

int liveObjects = 0;

/** A counted node: a value, counted children, and an uncounted link to its parent. */
class CNode : public CSharedObject
{
public:
	CNode() { ++liveObjects; }
	explicit CNode(u32 v) : value(v) { ++liveObjects; }
	~CNode() override { --liveObjects; }

	u32 GetTypeId() const override { return NodeClassId; }
	int Save(CStream& stream) override
	{
		if (!CSharedObject::Save(stream))
		{
			return 0;
		}
		stream.Write(&value, sizeof(value));
		if (!children.Save(stream))
		{
			return 0;
		}
		CObjectArchive::WriteRef(stream, parent);
		return 1;
	}
	int Load(CStream& stream) override
	{
		if (!CSharedObject::Load(stream))
		{
			return 0;
		}
		stream.Read(&value, sizeof(value));
		if (!children.Load(stream))
		{
			return 0;
		}
		CObjectArchive::ReadUncountedRef(stream, parent);
		return value == FailingValue ? 0 : 1;
	}

	/** Appends @p child with a reference of its own. */
	void Adopt(CNode* child)
	{
		child->AddRef();
		children.Add(child);
	}

	u32 value = 0;
	CArchivedObjectArray<CNode> children;
	CNode* parent = nullptr;
};

/** An uncounted record that holds a counted node. */
class CRecord : public CSerializable
{
public:
	CRecord() { ++liveObjects; }
	~CRecord() override
	{
		if (node)
		{
			node->Release();
		}
		--liveObjects;
	}

	u32 GetTypeId() const override { return RecordClassId; }
	int Save(CStream& stream) override
	{
		CObjectArchive::WriteRef(stream, node);
		return 1;
	}
	int Load(CStream& stream) override
	{
		CObjectArchive::ReadRef(stream, node);
		return 1;
	}

	CNode* node = nullptr;
};

CSerializable* CreateTestObject(CStream& stream)
{
	u32 classId = 0;
	stream.Read(&classId, sizeof(classId));
	if (stream.status != 0)
	{
		return nullptr;
	}
	if (classId == NodeClassId)
	{
		return new CNode;
	}
	if (classId == RecordClassId)
	{
		return new CRecord;
	}
	return nullptr;
}

int WriteTestTypeId(CStream& stream, CSerializable* object)
{
	const u32 classId = object->GetTypeId();
	if (classId != NodeClassId && classId != RecordClassId)
	{
		return 0;
	}
	stream.Write(&classId, sizeof(classId));
	return stream.status == 0;
}

void ReleaseTestReferences(CSerializable* object)
{
	if (CNode* node = dynamic_cast<CNode*>(object))
	{
		node->children.SetSize(0, -1, 1);
		node->parent = nullptr;
	}
}

/** Breaks the cycles of a graph that a test built or loaded, then drops the test's reference to its root. */
void DropGraph(CNode* root)
{
	std::vector<CNode*> seen;
	std::vector<CNode*> stack{root};
	while (!stack.empty())
	{
		CNode* node = stack.back();
		stack.pop_back();
		bool known = false;
		for (CNode* other : seen)
		{
			known = known || other == node;
		}
		if (known)
		{
			continue;
		}
		seen.push_back(node);
		node->AddRef();
		for (CNode* child : node->children)
		{
			if (child)
			{
				stack.push_back(child);
			}
		}
	}
	for (CNode* node : seen)
	{
		node->children.SetSize(0, -1, 1);
	}
	for (CNode* node : seen)
	{
		node->Release();
	}
	root->Release();
}

/** A memory stream that records the status it had when it was closed. */
class CRecordingStream : public CMemoryStream
{
public:
	CRecordingStream(u8** buffer, u32* size, u32 mode, i32* closedStatus)
		: CMemoryStream(buffer, size, mode), closedStatus(closedStatus)
	{
	}
	~CRecordingStream() override { Close(); }
	int Close() override
	{
		if (mode != 0)
		{
			*closedStatus = status;
		}
		return CMemoryStream::Close();
	}

	i32* closedStatus;
};

class ObjectArchiveTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		saved = ArchiveClassRegistry;
		ArchiveClassRegistry.createFromStream = CreateTestObject;
		ArchiveClassRegistry.writeTypeId = WriteTestTypeId;
		ArchiveClassRegistry.releaseReferences = ReleaseTestReferences;
		liveObjects = 0;
	}
	void TearDown() override
	{
		ArchiveClassRegistry = saved;
		EXPECT_EQ(liveObjects, 0) << "objects leaked";
	}

	/** Saves @p root into @p buffer; answers what Close answered. */
	static int Save(CSerializable* root, CBuffer& buffer, u32 mode = CStreamBase::eModeWrite)
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, mode));
		EXPECT_EQ(archive.status, 0);
		archive.WriteObjectRef(root);
		return archive.Close();
	}

	/** Loads one reference from @p buffer into @p root; answers what Close answered. */
	template <class T>
	static int Load(CBuffer& buffer, T*& root, u32 mode = CStreamBase::eModeRead)
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, mode));
		archive.ReadObjectRef(root);
		return archive.Close();
	}

	/**
	 * The graph R -> (A, B, C), A -> (C), B -> (C), C -> (A): C is referenced three times, A and C form a cycle, and
	 * A's parent link (not counted) points back at R. Counts: R 1 (the caller), A 2, B 1, C 3.
	 */
	static CNode* BuildGraph()
	{
		CNode* root = new CNode(1);
		CNode* a = new CNode(2);
		CNode* b = new CNode(3);
		CNode* c = new CNode(4);
		root->children.Add(a);
		root->children.Add(b);
		root->children.Add(c);
		a->Adopt(c);
		b->Adopt(c);
		c->Adopt(a);
		a->parent = root;
		return root;
	}

	CArchiveClassRegistry saved;
};

// Offset of the stored reference count of the object record that begins at @p recordOffset (id, class id, flags).
constexpr u32 StoredCountOffset(u32 recordOffset)
{
	return recordOffset + 12;
}
} // namespace

TEST_F(ObjectArchiveTest, SharedObjectsAndCyclesKeepIdentityAndCounts)
{
	CBuffer buffer;
	CNode* root = BuildGraph();
	ASSERT_EQ(Save(root, buffer), 1);

	CNode* loaded = nullptr;
	ASSERT_EQ(Load(buffer, loaded), 1);
	ASSERT_NE(loaded, nullptr);
	ASSERT_EQ(loaded->children.Count(), 3);
	CNode* a = loaded->children[0];
	CNode* b = loaded->children[1];
	CNode* c = loaded->children[2];
	EXPECT_EQ(a->value, 2u);
	EXPECT_EQ(b->value, 3u);
	EXPECT_EQ(c->value, 4u);
	// One object per saved object, shared where it was shared.
	ASSERT_EQ(a->children.Count(), 1);
	ASSERT_EQ(b->children.Count(), 1);
	ASSERT_EQ(c->children.Count(), 1);
	EXPECT_EQ(a->children[0], c);
	EXPECT_EQ(b->children[0], c);
	EXPECT_EQ(c->children[0], a);
	EXPECT_EQ(a->parent, loaded);
	// The counts are those of the saved graph: one per holder.
	EXPECT_EQ(loaded->refCount, root->refCount);
	EXPECT_EQ(a->refCount, 2);
	EXPECT_EQ(b->refCount, 1);
	EXPECT_EQ(c->refCount, 3);
	EXPECT_EQ(liveObjects, 8);

	// Saving the loaded graph gives the same bytes: ids are numbers in the order of first reference.
	CBuffer again;
	ASSERT_EQ(Save(loaded, again), 1);
	EXPECT_EQ(again.Bytes(), buffer.Bytes());

	DropGraph(root);
	DropGraph(loaded);
}

TEST_F(ObjectArchiveTest, StoredFormOfReferences)
{
	// R -> (X, X, null): X is written once; its second reference is the 4-byte id; null is 4 zero bytes.
	CBuffer buffer;
	CNode* root = new CNode(0x11);
	CNode* x = new CNode(0x22);
	root->children.Add(x);
	root->Adopt(x);
	root->children.Add(nullptr);
	ASSERT_EQ(Save(root, buffer), 1);
	const std::vector<u8> expected = {
		1,    0,    0, 0, // id of R
		0x01, 0x70, 0, 0, // class id
		0,    0,    0, 0, // flags
		1,    0,    0, 0, // stored count
		0x11, 0,    0, 0, // value
		3,    0,    0, 0, // children: count
		0,    0,    0, 0, // growBy
		2,    0,    0, 0, // first child: id of X
		0x01, 0x70, 0, 0, // class id
		0,    0,    0, 0, // flags
		2,    0,    0, 0, // stored count
		0x22, 0,    0, 0, // value
		0,    0,    0, 0, // no children
		0,    0,    0, 0, //
		0,    0,    0, 0, // X's parent: null
		2,    0,    0, 0, // second child: X again, the id only
		0,    0,    0, 0, // third child: null
		0,    0,    0, 0, // R's parent: null
	};
	EXPECT_EQ(buffer.Bytes(), expected);

	CNode* loaded = nullptr;
	ASSERT_EQ(Load(buffer, loaded), 1);
	ASSERT_EQ(loaded->children.Count(), 3);
	EXPECT_EQ(loaded->children[0], loaded->children[1]);
	EXPECT_EQ(loaded->children[2], nullptr);
	EXPECT_EQ(loaded->children[0]->refCount, 2);
	DropGraph(root);
	DropGraph(loaded);
}

// Fault guarded: counts were taken from the stream, so a damaged count destroyed objects under their holders.
TEST_F(ObjectArchiveTest, StoredCountsDoNotDecideTheCounts)
{
	CBuffer buffer;
	CNode* root = BuildGraph();
	ASSERT_EQ(Save(root, buffer), 1);
	std::vector<u8> bytes = buffer.Bytes();
	// Every object record's stored count becomes 0.
	const u32 recordOffsets[] = {0, 28, 56, 96};
	for (u32 offset : recordOffsets)
	{
		ASSERT_EQ(bytes[offset + 4], 0x01) << "record " << offset;
		std::memset(&bytes[StoredCountOffset(offset)], 0, 4);
	}
	buffer.Set(bytes);

	CNode* loaded = nullptr;
	ASSERT_EQ(Load(buffer, loaded), 1);
	CNode* a = loaded->children[0];
	CNode* c = loaded->children[2];
	EXPECT_EQ(a->refCount, 2);
	EXPECT_EQ(c->refCount, 3);
	// Holders let go one by one; the object lives until the last of them.
	loaded->children.SetSize(2, -1, 1);
	EXPECT_EQ(c->refCount, 2);
	EXPECT_EQ(c->value, 4u);
	DropGraph(root);
	DropGraph(loaded);
}

TEST_F(ObjectArchiveTest, UnknownClassIdFailsTheLoad)
{
	CBuffer buffer;
	CNode* root = BuildGraph();
	ASSERT_EQ(Save(root, buffer), 1);
	DropGraph(root);
	std::vector<u8> bytes = buffer.Bytes();
	// The class id of C's record (the third object written: R, A, C, B).
	ASSERT_EQ(bytes[56 + 4], 0x01);
	bytes[56 + 4] = 0x45;
	bytes[56 + 5] = 0x23;
	bytes[56 + 6] = 0x01;
	buffer.Set(bytes);

	CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
	CNode* loaded = reinterpret_cast<CNode*>(&archive); // anything but null
	archive.ReadObjectRef(loaded);
	EXPECT_EQ(loaded, nullptr);
	EXPECT_EQ(archive.status, CStreamBase::eStatusBadData);
	// Every later read yields null.
	CNode* later = reinterpret_cast<CNode*>(&archive);
	archive.ReadObjectRef(later);
	EXPECT_EQ(later, nullptr);
	EXPECT_EQ(archive.Close(), 0);
}

// Fault guarded: a failed Load deleted its object while the table and other holders still pointed at it.
TEST_F(ObjectArchiveTest, FailedLoadKeepsTheObjectUntilTheLoadIsAbandoned)
{
	CBuffer buffer;
	CNode* root = BuildGraph();
	// C fails its Load after A (inside C's data) took a reference to it and C took one to A.
	root->children[2]->value = FailingValue;
	ASSERT_EQ(Save(root, buffer), 1);
	DropGraph(root);

	CNode* loaded = nullptr;
	EXPECT_EQ(Load(buffer, loaded), 0);
	EXPECT_EQ(loaded, nullptr);
}

// A load that ends anywhere in its data leaks nothing and crashes nothing (the sanitizers watch).
TEST_F(ObjectArchiveTest, LoadAbandonedAtAnyPointReleasesThePartialGraph)
{
	CBuffer full;
	CNode* root = BuildGraph();
	ASSERT_EQ(Save(root, full), 1);
	DropGraph(root);
	const std::vector<u8> bytes = full.Bytes();
	for (size_t length = 0; length < bytes.size(); ++length)
	{
		SCOPED_TRACE(length);
		CBuffer cut;
		cut.Set(std::vector<u8>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
		CNode* loaded = nullptr;
		const int closed = Load(cut, loaded);
		// The first 4 bytes decide: no id at all is a failed read.
		EXPECT_EQ(closed, 0);
		EXPECT_EQ(loaded, nullptr);
		EXPECT_EQ(liveObjects, 0);
	}
}

TEST_F(ObjectArchiveTest, ReferencesAlreadyHandedOutStayTheReaders)
{
	// Two references in one archive: the first loads, the second fails. The first stays the reader's to release.
	CBuffer buffer;
	CNode* good = new CNode(5);
	CNode* bad = new CNode(FailingValue);
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(good).WriteObjectRef(bad);
		ASSERT_EQ(archive.Close(), 1);
	}
	good->Release();
	bad->Release();

	CNode* first = nullptr;
	CNode* second = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(first).ReadObjectRef(second);
		EXPECT_NE(first, nullptr);
		EXPECT_EQ(second, nullptr);
		EXPECT_EQ(archive.Close(), 0);
	}
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->refCount, 1);
	EXPECT_EQ(first->value, 5u);
	first->Release();
}

TEST_F(ObjectArchiveTest, UncountedObjectsBelongToTheirOwningReader)
{
	CBuffer buffer;
	CRecord* record = new CRecord;
	record->node = new CNode(7);
	ASSERT_EQ(Save(record, buffer), 1);
	delete record;

	CRecord* loaded = nullptr;
	ASSERT_EQ(Load(buffer, loaded), 1);
	ASSERT_NE(loaded, nullptr);
	ASSERT_NE(loaded->node, nullptr);
	EXPECT_EQ(loaded->node->refCount, 1);
	delete loaded;
}

// Fault guarded: an object without a reference count that a damaged file names twice went to two owning readers,
// and both deleted it.
TEST_F(ObjectArchiveTest, UncountedObjectGetsOnlyOneOwner)
{
	CBuffer buffer;
	CRecord* record = new CRecord;
	ASSERT_EQ(Save(record, buffer), 1);
	delete record;
	std::vector<u8> bytes = buffer.Bytes();
	const u8 backReference[] = {1, 0, 0, 0};
	bytes.insert(bytes.end(), backReference, backReference + 4);
	buffer.Set(bytes);

	CRecord* first = nullptr;
	CRecord* second = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(first).ReadObjectRef(second);
		EXPECT_EQ(second, nullptr);
		EXPECT_EQ(archive.status, CStreamBase::eStatusBadData);
		EXPECT_EQ(archive.Close(), 0);
	}
	ASSERT_NE(first, nullptr);
	delete first;
}

TEST_F(ObjectArchiveTest, BadReferencesFailTheLoad)
{
	struct Case
	{
		const char* name;
		bool uncountedOnly;
	};
	// An object that only an uncounted link reaches would be destroyed under that link; an object of the wrong class
	// for its variable would be used as something it is not.
	for (const Case& c : {Case{"uncounted link only", true}, Case{"wrong class", false}})
	{
		SCOPED_TRACE(c.name);
		CBuffer buffer;
		CNode* node = new CNode(9);
		ASSERT_EQ(Save(node, buffer), 1);
		node->Release();
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
		if (c.uncountedOnly)
		{
			CNode* link = nullptr;
			archive.ReadUncountedRef(link);
			EXPECT_NE(link, nullptr);
			EXPECT_EQ(archive.status, 0);
		}
		else
		{
			CRecord* wrong = nullptr;
			archive.ReadObjectRef(wrong);
			EXPECT_EQ(wrong, nullptr);
			EXPECT_EQ(archive.status, CStreamBase::eStatusBadData);
		}
		EXPECT_EQ(archive.Close(), 0);
	}
}

// Fault guarded: Close answered 1 for a failed save, which counted as saved and got registered.
TEST_F(ObjectArchiveTest, FailedSaveIsReportedAndPassedToTheInnerStream)
{
	struct CUnregistered : CSharedObject
	{
		u32 GetTypeId() const override { return 0x4444; }
	};
	struct Case
	{
		const char* name;
		bool failing;
	};
	for (const Case& c : {Case{"good save", false}, Case{"unregistered class", true}})
	{
		SCOPED_TRACE(c.name);
		CBuffer buffer;
		i32 innerStatusAtClose = -1;
		CSharedObject* object = c.failing ? static_cast<CSharedObject*>(new CUnregistered) : new CNode(1);
		CObjectArchive archive(
			new CRecordingStream(&buffer.data, &buffer.size, CStreamBase::eModeWrite, &innerStatusAtClose));
		archive.WriteObjectRef(object);
		EXPECT_EQ(archive.status, c.failing ? CStreamBase::eStatusBadData : CStreamBase::eStatusGood);
		EXPECT_EQ(archive.Close(), c.failing ? 0 : 1);
		EXPECT_EQ(innerStatusAtClose, c.failing ? CStreamBase::eStatusBadData : CStreamBase::eStatusGood);
		EXPECT_EQ(archive.inner, nullptr);
		object->Release();
	}
}

TEST_F(ObjectArchiveTest, ReferencesNeedAnArchive)
{
	CBuffer buffer;
	CNode* node = new CNode(1);
	{
		CMemoryStream plain(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		CObjectArchive::WriteRef(plain, nullptr);
		EXPECT_EQ(plain.status, 0);
		CObjectArchive::WriteRef(plain, node);
		EXPECT_EQ(plain.status, CStreamBase::eStatusBadData);
	}
	{
		CMemoryStream plain(&buffer.data, &buffer.size, CStreamBase::eModeRead);
		CNode* read = node;
		CObjectArchive::ReadRef(plain, read);
		EXPECT_EQ(read, nullptr);
		EXPECT_EQ(plain.status, CStreamBase::eStatusBadData);
	}
	node->Release();
}

TEST_F(ObjectArchiveTest, CompressionHappensOnceInTheArchive)
{
	const u32 level = 6u << CStreamBase::eModeLevelShift;
	CBuffer buffer;
	CNode* root = BuildGraph();
	ASSERT_EQ(Save(root, buffer, CStreamBase::eModeWrite | level), 1);

	// The buffer is exactly one zlib stream: the inner stream added none of its own.
	z_stream zs{};
	ASSERT_EQ(inflateInit(&zs), Z_OK);
	std::vector<u8> out(4096);
	zs.next_in = buffer.data;
	zs.avail_in = buffer.size;
	zs.next_out = out.data();
	zs.avail_out = static_cast<uInt>(out.size());
	EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
	EXPECT_EQ(zs.total_in, buffer.size);
	inflateEnd(&zs);

	CNode* loaded = nullptr;
	ASSERT_EQ(Load(buffer, loaded, CStreamBase::eModeRead | level), 1);
	ASSERT_EQ(loaded->children.Count(), 3);
	EXPECT_EQ(loaded->children[2]->refCount, 3);
	DropGraph(root);
	DropGraph(loaded);
}

namespace
{
/** The archive over data files of a real file system. */
class ObjectArchiveDataFileTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		saved = ArchiveClassRegistry;
		ArchiveClassRegistry.createFromStream = CreateTestObject;
		ArchiveClassRegistry.writeTypeId = WriteTestTypeId;
		ArchiveClassRegistry.releaseReferences = ReleaseTestReferences;
	}
	void TearDown() override
	{
		ArchiveClassRegistry = saved;
		CFileSystemFixture::TearDown();
	}

	CArchiveClassRegistry saved;
};
} // namespace

// Fault guarded: a broken save counted as saved, and the data file registered it in place of the old one.
TEST_F(ObjectArchiveDataFileTest, FailedSaveKeepsTheOldFile)
{
	struct CUnregistered : CSharedObject
	{
		u32 GetTypeId() const override { return 0x4444; }
	};
	BuildDefault();
	ASSERT_EQ(WriteDataFile("Saves\\Game.sav", "old game"), 1);
	CNode* node = new CNode(42);
	node->Adopt(node);
	CUnregistered* broken = new CUnregistered;
	{
		CObjectArchive archive(new CDataFile("Saves\\Game.sav", CStream::eModeWrite));
		ASSERT_NE(archive.mode, 0u);
		archive.WriteObjectRef(node).WriteObjectRef(broken);
		EXPECT_EQ(archive.Close(), 0);
	}
	EXPECT_EQ(ReadBody("Saves\\Game.sav"), "old game");
	broken->Release();

	// Without the unregistered object the save goes through and replaces the file; the archive compresses.
	{
		CObjectArchive archive(
			new CDataFile("Saves\\Game.sav", CStream::eModeWrite | (6u << CStream::eModeLevelShift)));
		archive.WriteHeader(TestGuidAt(9), "Saved game", 1, 1);
		archive.WriteObjectRef(node);
		EXPECT_EQ(archive.Close(), 1);
	}
	CNode* loaded = nullptr;
	{
		CObjectArchive archive(new CDataFile("Saves\\Game.sav", CStream::eModeRead));
		ASSERT_NE(archive.mode, 0u);
		archive.ReadObjectRef(loaded);
		EXPECT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->value, 42u);
	ASSERT_EQ(loaded->children.Count(), 1);
	EXPECT_EQ(loaded->children[0], loaded);
	EXPECT_EQ(loaded->refCount, 2);
	DropGraph(loaded);
	DropGraph(node);
}
