#include "app/ProgramEntry.h"

#include "app/Session.h"
#include "base/Console.h"
#include "base/TranslationTable.h"
#include "interface/MessageList.h"

void InitProgramText()
{
	if (!GetConsole())
	{
		CreateConsole();
	}
	if (!GetTranslationTable())
	{
		CreateTranslationTable();
	}
	InitSessionHashTables();
	(void)GetConsole()->SetOutput(&AddInterfaceMessage, nullptr);
	(void)LoadLanguageFile();
}

int RunProgramCommandLine(const char* commandLine)
{
	CConsole* console = GetConsole();
	return console ? console->ExecuteConsoleLine(commandLine) : 0;
}

void ShutdownProgramText()
{
	DestroyTranslationTable();
	DestroyConsole();
}
