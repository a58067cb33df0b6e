/*
 * Registers the writer side's classes with TRttiUtil by name: the file destination and the folder
 * container with creators that take a type string, then, for each listed format, its options under
 * two base classes and its own set container when it has one.
 */
#include "writers/WriterRegistration.h"

#include "model/ClassRegistry.h"
#include "writers/FileDestOptions.h"
#include "writers/FolderContainOptions.h"
#include "writers/formats/FileFormats.h"

namespace rowspill {

void RegisterWriterClasses() {
  // A function-local flag makes every later call return at once.
  static bool done = false;
  if (done) return;
  done = true;

  TRttiUtil::RegisterClass<TDestOptions, std::string>(
      "FileDestOptions", TRttiUtil::TCreator<TDestOptions, std::string>([](std::string destType) {
        auto o = std::make_unique<TFileDestOptions>(destType);
        // Each new file destination is initialised before it is handed out.
        o->InitDestOptions();
        return std::unique_ptr<TDestOptions>(std::move(o));
      }));
  TRttiUtil::RegisterClass<TDestSetContainOptions, std::string>(
      "FolderContainOptions", TRttiUtil::TCreator<TDestSetContainOptions, std::string>([](std::string itemType) {
        return std::unique_ptr<TDestSetContainOptions>(std::make_unique<TFolderContainOptions>(itemType));
      }));

  for (const TFileFormatDescription& format : FileFormats()) {
    if (format.NewOptions) {
      // The maker is copied into the model creator's lambda, so that creator keeps its own copy
      // after the loop.
      auto make = format.NewOptions;
      // Only the format's own Type.Name is registered; aliases get no entries here.
      std::string name = format.Type.Name + "ExportOptions";
      TRttiUtil::RegisterClass<TFileExportOptions>(name, TRttiUtil::TCreator<TFileExportOptions>(make));
      TRttiUtil::RegisterClass<TDataConvertModel>(
          name, TRttiUtil::TCreator<TDataConvertModel>([make] { return std::unique_ptr<TDataConvertModel>(make()); }));
    }
    // Formats without NewSetContain get no container entry of their own here.
    if (format.NewSetContain)
      TRttiUtil::RegisterClass<TDestSetContainOptions, std::string>(
          format.SetContainName + "Options",
          TRttiUtil::TCreator<TDestSetContainOptions, std::string>(format.NewSetContain));
  }
}

}  // namespace rowspill
