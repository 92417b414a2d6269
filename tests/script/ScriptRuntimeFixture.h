/** @file
 * A fixture for the tests of script classes and instances: a file system over a temporary data folder into which
 * tests write assembled `.eco` files, the host-function table, counted test objects that scripts hold by handle, and
 * archives over memory buffers.
 */
#pragma once

#include "ScriptTestSupport.h"
#include "base/FileSystemFixture.h"
#include "base/Memory.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "base/SharedObject.h"
#include "script/ScriptClass.h"
#include "script/ScriptHandles.h"
#include "script/ScriptInstance.h"
#include "world/ClassRegistry.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

/**
 * A counted object that scripts name by a handle of the map-object kind: its handle is its id, which it saves and
 * loads (nothing else, so that re-saving a loaded graph gives the same bytes).
 */
class CHandleToken : public CSharedObject
{
public:
	static constexpr u32 TypeId = 0x40000004;
	static CClassRegistration classRegistration;

	CHandleToken() = default;
	/** A live token with @p id. */
	explicit CHandleToken(u32 tokenId)
	{
		id = tokenId;
		Live()[id] = this;
	}
	~CHandleToken() override
	{
		auto found = Live().find(id);
		if (found != Live().end() && found->second == this)
		{
			Live().erase(found);
		}
	}
	u32 GetTypeId() const override { return TypeId; }
	int Load(CStream& stream) override
	{
		stream.Read(&id, sizeof(id));
		Live()[id] = this;
		return stream.status == CStream::eStatusGood;
	}
	int Save(CStream& stream) override
	{
		stream.Write(&id, sizeof(id));
		return 1;
	}

	/** Live tokens by id. */
	static std::map<u32, CHandleToken*>& Live()
	{
		static std::map<u32, CHandleToken*> live;
		return live;
	}

	u32 id = 0;
};

inline CClassRegistration CHandleToken::classRegistration(CHandleToken::TypeId, sizeof(CHandleToken),
														  &CreateRegisteredObject<CHandleToken>);

class CScriptRuntimeTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		if (ScriptHostTable.count == 0)
		{
			FillGateTable(ScriptHostTable);
			filledTable = true;
		}
		SetScriptHandleResolver(eScriptHandleMapObject, &TokenResolver);
		BuildDefault();
	}

	void TearDown() override
	{
		SetScriptHandleResolver(eScriptHandleMapObject, nullptr);
		EXPECT_EQ(ScriptClassCache.Count(), 0) << "script classes leaked";
		EXPECT_EQ(ScriptClassCache.Buckets(), nullptr);
		EXPECT_TRUE(CHandleToken::Live().empty()) << "handle tokens leaked";
		if (filledTable)
		{
			ClearScriptHostTable();
		}
		CFileSystemFixture::TearDown();
	}

	/** Assembles @p text and writes it as the data file @p name with @p guid (none for null); then rebuilds the file
	 * system so that it knows the file. */
	void WriteScript(const std::string& name, const GUID* guid, const std::string& text)
	{
		const std::vector<u8> body = AssembleBody(text);
		ASSERT_EQ(WriteFileBytes(DataFile(name), EncodeDataFile(TestHeader("Test", 2, guid), body, false)), 1);
		BuildDefault();
	}

	/** Writes @p bytes as the body of data file @p name with @p guid. */
	void WriteRawScript(const std::string& name, const GUID* guid, const std::vector<u8>& body)
	{
		ASSERT_EQ(WriteFileBytes(DataFile(name), EncodeDataFile(TestHeader("Test", 2, guid), body, false)), 1);
		BuildDefault();
	}

	/** Destroys and frees @p instance. */
	static void Drop(CScriptInstance*& instance)
	{
		DestroyScriptInstance(instance);
		FreeScriptInstance(instance);
		instance = nullptr;
	}

	/** Saves @p instances (null entries as absent instances) into @p buffer; answers what Close answered. */
	static int SaveInstances(const std::vector<CScriptInstance*>& instances, CBuffer& buffer)
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStream::eModeWrite));
		for (CScriptInstance* instance : instances)
		{
			EXPECT_EQ(SaveScriptInstance(archive, instance), 1);
		}
		return archive.Close();
	}

	/** Loads @p count instances from @p buffer into @p out (with @p owner); answers what Close answered, and in
	 * @p results what each LoadScriptInstance answered. */
	static int LoadInstances(CBuffer& buffer, size_t count, std::vector<CScriptInstance*>& out,
							 std::vector<int>* results = nullptr, CSerializable* owner = nullptr)
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStream::eModeRead));
		out.assign(count, nullptr);
		for (size_t i = 0; i < count; ++i)
		{
			const int result = LoadScriptInstance(archive, out[i], owner);
			if (results)
			{
				results->push_back(result);
			}
		}
		return archive.Close();
	}

	bool filledTable = false;
	/** Keeps the scripts' traces off the test output. */
	CDisplayCapture display;

private:
	static CSerializable* ResolveToken(u32 handle)
	{
		auto found = CHandleToken::Live().find(handle);
		return found == CHandleToken::Live().end() ? nullptr : found->second;
	}
	static u32 TokenHandle(CSerializable* object)
	{
		CHandleToken* token = dynamic_cast<CHandleToken*>(object);
		return token ? token->id : 0;
	}
	static constexpr SScriptHandleResolver TokenResolver = {&ResolveToken, &TokenHandle};
};
