// Entering the writer side's classes into the class registry, so the
// session object factory finds them by name. Called once at start-up, before
// any session is made.
#pragma once

namespace rowspill {

// Registers the file destination ("FileDestOptions") and the plain folder
// container ("FolderContainOptions"), both made with a destination type, and
// for every format of the list that has options, "<Name>ExportOptions" (as
// TFileExportOptions and as TDataConvertModel) and its own set container
// when it has one. Safe to call more than once.
void RegisterWriterClasses();

}  // namespace rowspill
