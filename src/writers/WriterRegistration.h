// Entering the writer side's option classes into the class registry, so the
// session object factory finds them by name. Called once at start-up, before
// any session is made.
#pragma once

namespace rowspill {

// Registers "TxtExportOptions" (as TFileExportOptions and TDataConvertModel).
// The file destination and the folder container are made with a destination
// type and are constructed by the factory itself (TFileDestOptions,
// TFolderContainOptions). Safe to call more than once.
void RegisterWriterClasses();

}  // namespace rowspill
