/** @file
 * The sample data set, one function per kind of data. A new kind of data adds its function here and one call in
 * BuildSampleData.
 */
#pragma once

class CDataSet;

/** Every archive that the installation check requires, each holding a small text member of its own. */
void AddInstallationArchives(CDataSet& data);

/** Members that show the archive forms: a compressed archive, compressed members, GUIDs and links. */
void AddArchiveFormSamples(CDataSet& data);

/** Loose files: without header, with a plain header, compressed, and links by name and by GUID. */
void AddLooseFileSamples(CDataSet& data);

/**
 * The English language file Language\\language.lan in Language.wd: one text for every translation key that the
 * program's code uses.
 */
void AddLanguageFile(CDataSet& data);

/** Runs every function above, in order. */
void BuildSampleData(CDataSet& data);
