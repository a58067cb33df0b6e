// The conversion's process-wide references, published by the application
// object for the length of its run (never owned here): the session object
// factory, the convert type options of the session being run headless, and
// whether readers deliver dates and times as ISO text.
#pragma once

namespace rowspill {

class TSessionObjectFactory;
class TConvertTypeOptions;

struct UConvertGlobalStore {
  static TSessionObjectFactory* SessionObjectFactory;
  static const TConvertTypeOptions* ConvertTypeOptions;
  static bool ReadsDateTimeAsIsoText;
};

}  // namespace rowspill
