/*
 * Runs routines on POSIX threads through a heap record that carries routine and argument into the
 * new thread and doubles as the caller's handle.
 */
#include "platform/Thread.h"

#include <new>
#include <pthread.h>

struct CThread
{
	pthread_t thread;
	ThreadRoutine routine;
	void* argument;
};

namespace
{
void* RunThread(void* data)
{
	const CThread* thread = static_cast<const CThread*>(data);
	thread->routine(thread->argument);
	return nullptr;
}
} // namespace

ThreadHandle StartThread(ThreadRoutine routine, void* argument)
{
	if (routine == nullptr)
	{
		return nullptr;
	}
	CThread* thread = new (std::nothrow) CThread{{}, routine, argument};
	if (thread == nullptr)
	{
		return nullptr;
	}
	if (pthread_create(&thread->thread, nullptr, &RunThread, thread) != 0)
	{
		// No thread was started, so the record is still owned here.
		delete thread;
		return nullptr;
	}
	return thread;
}

void JoinThread(ThreadHandle thread)
{
	if (thread == nullptr)
	{
		return;
	}
	(void)pthread_join(thread->thread, nullptr);
	// Freed only after the join, because the thread reads its routine and argument from this
	// record.
	delete thread;
}

void DetachThread(ThreadHandle thread)
{
	if (thread == nullptr)
	{
		return;
	}
	(void)pthread_detach(thread->thread);
	delete thread;
}
