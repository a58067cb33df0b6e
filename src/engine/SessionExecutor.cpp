/*
 * Runs every item of a convert session through the record converter and reports each item's result
 * and the run's summary. Execute clears earlier GUI errors, saves a copy of the session, attaches
 * the convert outputer to the converter's status and hands off to ConvertAll. ConvertAll tries a
 * parallel run, then a read-ahead run, and otherwise converts the items one by one on this thread
 * through ConvertOne. Every item outcome passes through one accounting lambda, which builds the
 * total and the succeeded and failed lists. Stop may arrive from another thread and reaches the
 * run through an atomic flag and the registered converters.
 */
#include "engine/SessionExecutor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/Errors.h"
#include "base/StrUtils.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/DestOptions.h"
#include "services/Log.h"
#include "services/Paths.h"
#include "services/RunMode.h"

namespace rowspill {

namespace {

// A name for the lists and the batch outputer; a session that cannot even
// describe its item must not end the run.
template <class F>
std::string SafeText(F&& f) {
  // Any std::exception from the callback becomes an empty string, which the caller then replaces
  // or accepts as the name.
  try {
    return f();
  } catch (const std::exception&) {
    return std::string();
  }
}

}  // namespace

void TConvertSessionExecutor::SetSession(TTaskSession& session) {
  auto* convertSession = dynamic_cast<TConvertSession*>(&session);
  // The cast is checked before the base class stores the session, so a session of the wrong type
  // leaves the executor unchanged.
  if (!convertSession) throw EInvalidCast();
  TSessionExecutor::SetSession(session);
  ConvertSession = convertSession;
  converter_.Item = &convertSession->Item();
}

void TConvertSessionExecutor::Output(TOutputer* outputer, const std::string& text) {
  if (outputer) outputer->Output(text);
  GlobalLog().Debug(text);
}

bool TConvertSessionExecutor::Execute() {
  // Errors logged before this run (a failed sample, the query window's
  // statements) were shown where they happened; the run reports its own.
  if (IsGUIMode())
    if (TMemoryLogAppender* errors = ErrorMemory()) errors->Clear();
  DumpRecentSession();
  bool result = false;
  try {
    // Throwing here, rather than returning, sends a missing session through the same cleanup and
    // reporting as any other run failure.
    if (!ConvertSession) throw EConvertError("TConvertSessionExecutor.Execute: no session");
    ItemCount = ConvertSession->ItemCount();
    if (BatchOutputer) {
      BatchOutputer->Clear();
      BatchOutputer->SetItemCount(ItemCount);
    }
    // Only a TConvertOutputer can follow the converter's status, so any other outputer fails the
    // run before an item starts.
    ConvertOutputer = dynamic_cast<TConvertOutputer*>(Outputer);
    if (!ConvertOutputer) throw EInvalidCast();
    ConvertOutputer->SetStatus(&converter_.Status());
    ConvertOutputer->Attach();
    ConvertAll();
    result = true;
  } catch (const std::exception& e) {
    // A run that ended here may still hold a shared output open.
    try {
      // A failure during this cleanup is logged but never replaces the original error, which is
      // written next.
      converter_.FinishSharedWriter();
    } catch (const std::exception& closing) {
      GlobalLog().Error(std::string("In TConvertSessionExecutor.Execute, ") + closing.what());
    }
    try {
      if (Outputer) Outputer->Output(e.what());
    } catch (const std::exception& outputError) {
      GlobalLog().Debug(std::string("Output failed: ") + outputError.what());
    }
    GlobalLog().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
    result = false;
  }
  // The outputer may be released before the executor: leave no events
  // pointing at it once the run is over.
  if (ConvertOutputer) ConvertOutputer->Detach();
  if (IsGUIMode()) {
    TMemoryLogAppender* errors = ErrorMemory();
    // Any error line logged during the run brings up one dialog, and the buffer is then cleared so
    // the next run starts empty.
    if (errors && errors->LineCount() > 0) {
      ShowError("Convert Has Exception.");
      errors->Clear();
    }
  }
  return result;
}

void TConvertSessionExecutor::ConvertAll() {
  TConvertSession& session = *ConvertSession;
  const std::string noun = TConvertTypeOptions::GetItemsNoun(session.ConvertTypeOptions().SourceType);
  Total = 0;
  FailedItems = 0;
  TStringList failed;
  TStringList succeeded;
  int attempted = 0;
  // The last item's result, for a shared output that fails to close after
  // the loop.
  std::string lastName;
  bool lastSucceeded = false;

  if (TDestOptions* dest = session.Item().DestOptions) dest->OutputFailed = false;
  session.BeginRun();

  Output("Start Convert");
  const auto account = [&](const TItemOutcome& outcome) {
    ++attempted;
    lastName = outcome.Name;
    lastSucceeded = outcome.Result == TItemOutcome::TResult::Success;
    // Failed items add no records, but Partly ones do: an item stopped after 400 records adds 400
    // to Total while it is listed as failed.
    if (outcome.Result != TItemOutcome::TResult::Failed) Total += outcome.Records;
    if (lastSucceeded)
      succeeded.Add(outcome.Name);
    else
      failed.Add(outcome.Name);
  };
  // Each strategy returns false without running anything when it does not apply, so at most one of
  // the three converts the items.
  if (!ConvertAllParallel(account) && !ConvertAllReadingAhead(account))
    for (int i = 0; i < ItemCount && !Stopped(); ++i) account(ConvertOne(session, converter_, Outputer, i));

  // However the run ended (a last item whose configuration failed, a stop
  // between items), an output still open is finished exactly once.
  try {
    converter_.FinishSharedWriter();
  } catch (const std::exception& e) {
    ReportFailure(session, Outputer, converter_, e, "GridDataConverter.Execute");
    // A failure while closing a shared output belongs to the last item. If that item counted as
    // succeeded, it moves to the failed list. A Partly item is already in that list.
    if (lastSucceeded) {
      succeeded.Delete(succeeded.Count() - 1);
      failed.Add(lastName);
    }
  }
  if (TDestOptions* dest = session.Item().DestOptions; dest && dest->IsSetMember) {
    dest->WriterPrepared = false;
    dest->OutputFailed = false;
  }

  // Clears the stop request, so Stopped() reads false once the run is over.
  stopped_.store(false, std::memory_order_relaxed);
  Output("Total Convert Records: " + IntToStr(Total));
  Output("End Convert");
  // The counts appear only for sessions with more than one item. Succeeded is attempted minus
  // failed: 5 attempted with 2 failed reports 3.
  if (ItemCount > 1) {
    const int f = failed.Count();
    Output("Total " + IntToStr(ItemCount) + " " + noun);
    Output("Converted " + IntToStr(attempted) + " " + noun);
    Output("Succeeded " + IntToStr(attempted - f) + " " + noun);
    Output("Failed (partly) " + IntToStr(f) + " " + noun);
    if (f > 0) {
      Output("Failed (partly) " + noun + ":");
      for (const std::string& name : failed) Output(name);
    }
  }
  if (BatchOutputer) BatchOutputer->SetTotal(Total);
  FailedItems = failed.Count();
  session.SetSucceededItems(succeeded);
}

TConvertSessionExecutor::TItemOutcome TConvertSessionExecutor::ConvertOne(TConvertSession& session,
                                                                          TGridDataConverter& converter,
                                                                          TOutputer* outputer, int index,
                                                                          std::unique_lock<std::mutex>* configLock) {
  TItemOutcome outcome;
  bool configured = false;
  try {
    // ConfigOne must succeed before SourceDescription is read as the item's name.
    session.ConfigOne(index);
    outcome.Name = session.SourceDescription();
    configured = true;
  } catch (const std::exception& e) {
    ReportFailure(session, outputer, converter, e, "ConvertSession.ConfigOne(" + IntToStr(index) + ")");
    // The item map names the item before reading it, so a table that
    // cannot be read is still named.
    outcome.Name = SafeText([&] { return session.SourceDescription(); });
    if (outcome.Name.empty()) outcome.Name = "Item on index: " + IntToStr(index);
  }
  // The lock is released right after configuration on both paths, so another worker can configure
  // its item while this one converts.
  if (configLock) configLock->unlock();
  // An item that could not be configured returns as Failed with zero records.
  if (!configured) return outcome;

  // When ShouldConvert is false, conversion is skipped and the item goes straight to
  // AfterConvertOne and its result.
  if (session.ShouldConvert()) {
    try {
      converter.Execute();
      // A stop ends the run after this item: a shared output is finished
      // now, so a failure there is this item's.
      if (Stopped()) converter.FinishSharedWriter();
    } catch (const std::exception& e) {
      const std::string step = converter.Step();
      GlobalLog().Debug("MaybeExceptReason: " + (step.empty() ? std::string(e.what()) : step) +
                        " , DataIndex: " + IntToStr(converter.RecordCount) + ". ");
      ReportFailure(session, outputer, converter, e, "GridDataConverter.Execute");
      // Returning here leaves the outcome as Failed and skips AfterConvertOne.
      return outcome;
    }
  }

  try {
    session.AfterConvertOne(index);
  } catch (const std::exception& e) {
    // A failure after conversion is only logged and does not change the item's result.
    GlobalLog().Debug("ConvertSession.AfterConvertOne(" + IntToStr(index) + "): " + e.what());
  }
  outcome.Records = converter.Status().Converted;
  // The item is Partly when the converter was stopped or counted any record error, and Success
  // otherwise.
  const bool partly = converter.IsStopped() || converter.Status().ErrorCount > 0;
  outcome.Result = partly ? TItemOutcome::TResult::Partly : TItemOutcome::TResult::Success;
  ReportItemResult(session, converter, partly ? "Partly" : "Success");
  return outcome;
}

void TConvertSessionExecutor::ReportFailure(TConvertSession& session, TOutputer* outputer, TGridDataConverter& converter,
                                            const std::exception& error, const std::string& where) {
  const std::string message = error.what();
  Output(outputer, "Convert Failed");
  Output(outputer, "ConvertSessionExecutor.Convert " + where + " Exception");
  Output(outputer, message);
  // A message that equals this text after trimming adds a hint line to the outputer.
  if (Trim(message) == "I/O error 32") Output(outputer, "Please close data file if it is opened in other application.");
  ReportItemResult(session, converter, "Failed");
  GlobalLog().Error("In " + where + ", " + message);
}

void TConvertSessionExecutor::ReportItemResult(TConvertSession& session, TGridDataConverter& converter,
                                               const std::string& result) {
  if (!BatchOutputer) return;
  BatchOutputer->SetItemName(SafeText([&] { return session.SourceShortName(); }));
  BatchOutputer->SetItemStatus(result);
  // Failed items get no record count in the batch outputer.
  if (result != "Failed") BatchOutputer->SetItemRecords(converter.Status().Converted);
  BatchOutputer->SetItemDest(SafeText([&] { return session.DestShortName(); }));
}

void TConvertSessionExecutor::Stop() {
  stopped_.store(true, std::memory_order_relaxed);
  converter_.Stop();
  {
    // The lock keeps the worker list from changing while each worker's converter is stopped.
    std::lock_guard<std::mutex> lock(workersLock_);
    for (TGridDataConverter* converter : workerConverters_) converter->Stop();
  }
  Output("Stopped");
}

void TConvertSessionExecutor::DumpRecentSession() {
  // Only interactive runs that have a session keep the copy.
  if (!IsGUIMode() || !ConvertSession) return;
  std::string path;
  try {
    path = GetAppDataFolder(ProductFolderName) + "recent." + ConvertSession->DefaultExt;
  } catch (const std::exception& e) {
    GlobalLog().Debug("Cannot create template session file \"" + path + "\": " + e.what());
    return;
  }
  struct stat st;
  // An existing path that is not a regular file is left alone. A missing path is created below.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    GlobalLog().Debug("Cannot create template session file \"" + path + "\": it is not a regular file");
    return;
  }
  // O_CREAT | O_TRUNC creates or empties the file, and the descriptor is closed at once. This open
  // only checks that the file can be written before SaveModels fills it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    GlobalLog().Debug("Cannot create template session file \"" + path + "\": " + std::strerror(errno));
    return;
  }
  ::close(fd);
  try {
    ConvertSession->SaveModels(path);
    // The saved file is read back whole, and its text goes to the debug log.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EInOutError("Cannot open file \"" + path + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    GlobalLog().Debug(text.str());
  } catch (const std::exception& e) {
    GlobalLog().Debug(std::string("Cannot dump session file: ") + e.what());
  }
}

}  // namespace rowspill
