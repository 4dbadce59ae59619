// results_json.cc - the results as the JSON results file (src/results/kavel-results.schema.json)
#include "results/writers.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

// A text, or null when the log does not give it.
json TextOrNull(const std::string &s) { return s.empty() ? json(nullptr) : json(s); }
// Negative is the mark for a value the log does not give, so 0 stays a real count: 0 is written as
// 0, -1 as null.
json NumberOrNull(long n) { return n < 0 ? json(nullptr) : json(n); }

// Serves both a step's own lines and the lines outside the steps, in the order of the vector.
// Category and text are written as they are, so an empty one stays "" here and does not become
// null.
json Lines(const std::vector<ResultLine> &lines) {
    // Made an array explicitly: a default json value is null, and a step without lines would then
    // give null where readers expect [].
    json out = json::array();
    // A braced list whose items are all pairs starting with a string becomes a JSON object, so
    // each line is appended as one object with four keys.
    for (const ResultLine &l : lines)
        out.push_back({{"category", l.Category}, {"text", l.Text}, {"line", l.Line}, {"time_ms", l.TimeMs}});
    return out;
}

// One statistics block of the log. The totals go through NumberOrNull, so a missing total is null
// while a total of 0 stays 0; the numbers of each ECU are written unchanged. Only the VIN and the
// compliance text can be null among the texts.
json Statistics(const ResultStatistics &s) {
    json ecus = json::array();
    for (const ResultEcuStatistics &e : s.Ecus)
        ecus.push_back({{"ecu", e.Ecu},
                        {"average_ms", e.AverageMs},
                        {"requests", e.Requests},
                        {"longest_ms", e.LongestMs},
                        {"out_of_range", e.OutOfRange},
                        {"sooner_than_allowed", e.Sooner},
                        {"later_than_allowed", e.Later},
                        {"vin", TextOrNull(e.Vin)},
                        {"cvns", e.Cvns},
                        {"calids", e.Calids}});
    // The double braces after "totals" are needed: the inner ones make the key and value pairs,
    // the outer ones collect them into a nested object.
    return {{"line", s.Line},
            {"ecus", ecus},
            {"totals",
             {{"user_warnings", NumberOrNull(s.UserWarnings)},
              {"j2534_failures", NumberOrNull(s.J2534Failures)},
              {"warnings", NumberOrNull(s.Warnings)},
              {"failures", NumberOrNull(s.Failures)},
              {"comments", NumberOrNull(s.Comments)}}},
            {"compliance", TextOrNull(s.Compliance)}};
}

// Turns one drive cycle into three separate lists, each in the order of its vector and [] when
// empty. They are not merged by time: a reader matches samples and obdcond entries through their
// time_s.
json Drive(const DriveCycle &d) {
    json samples = json::array(), obdcond = json::array(), events = json::array();
    for (const DriveSample &s : d.Samples) {
        // A reading that was not taken is left out of the sample instead of being written as null.
        // With TimeS 12, SpeedKmh 0, RunTimeS -1 and Rpm 800 the sample has time_s 12, speed_kmh 0
        // and rpm 800, and no run_time_s.
        json j = {{"time_s", s.TimeS}};
        if (s.SpeedKmh >= 0) j["speed_kmh"] = s.SpeedKmh;
        if (s.RunTimeS >= 0) j["run_time_s"] = s.RunTimeS;
        if (s.Rpm >= 0) j["rpm"] = s.Rpm;
        samples.push_back(j);
    }
    for (const DriveObdcond &o : d.Obdcond) obdcond.push_back({{"time_s", o.TimeS}, {"ecu", o.Ecu}, {"value", o.Value}});
    for (const DriveEvent &e : d.Events)
        events.push_back({{"idle_s", e.IdleS},
                          {"speed_s", e.SpeedS},
                          {"run_s", e.RunS},
                          {"label", TextOrNull(e.Label)},
                          {"line", e.Line},
                          {"time_ms", e.TimeMs}});
    return {{"step", d.Step}, {"samples", samples}, {"obdcond", obdcond}, {"events", events}};
}

}  // namespace

// Builds the arrays first, then one top-level object around them, and returns its text ending in a
// newline; it writes no file itself. The three strings of writer must not be null, because json
// copies each of them as a C string.
std::string ResultsJsonText(const LogResults &r, const ResultsWriter &writer) {
    json steps = json::array();
    // Here 0, not a negative number, means that the step has no verdict line: 57 is written as 57,
    // 0 as null. NumberOrNull would let the 0 through.
    for (const ResultStep &s : r.Steps)
        steps.push_back({{"number", s.Number},
                         {"section", s.Section},
                         {"subsection", s.Subsection},
                         {"title", s.Title},
                         {"verdict", s.Verdict},
                         {"line", s.Line},
                         {"time_ms", s.TimeMs},
                         {"verdict_line", s.VerdictLine ? json(s.VerdictLine) : json(nullptr)},
                         {"lines", Lines(s.Lines)}});
    json prompts = json::array();
    // The answer is written even when empty, so "" stays distinct from a null step, which marks a
    // prompt without a step.
    for (const ResultPrompt &p : r.Prompts)
        prompts.push_back({{"text", p.Text},
                           {"answer", p.Answer},
                           {"step", TextOrNull(p.Step)},
                           {"line", p.Line},
                           {"time_ms", p.TimeMs}});
    // The file's ecus_found comes from r.EcusFound and not from the size of this array, so the two
    // can differ.
    json ecus = json::array();
    for (const ResultEcu &e : r.Ecus)
        ecus.push_back({{"id", e.Id},
                        {"traced_answers", e.TracedAnswers},
                        {"traced_average_ms", e.TracedAverageMs},
                        {"traced_longest_ms", e.TracedLongestMs}});
    json runs = json::array();
    for (const ResultRun &run : r.Runs)
        runs.push_back({{"name", run.Name}, {"verdict", run.Verdict}, {"line", run.Line}, {"time_ms", run.TimeMs}});
    // Each block of the log keeps its own entry; nothing is summed or merged across blocks.
    json statistics = json::array();
    for (const ResultStatistics &s : r.Statistics) statistics.push_back(Statistics(s));
    json drives = json::array();
    for (const DriveCycle &d : r.DriveCycles) drives.push_back(Drive(d));
    const ResultAnswers &a = r.Answers;

    // The json type keeps insertion order, so the order of these entries is the order in the file.
    // The counts are plain numbers and are never null, unlike the totals in a statistics block. An
    // exit code of 0 stays 0 and a negative one becomes null, while exit_code_from is written in
    // either case.
    json j = {
        {"format", "kavel-results"},
        {"format_version", RESULTS_FORMAT_VERSION},
        {"written_by", {{"program", writer.Program}, {"version", writer.Version}, {"build", writer.Build}}},
        {"log",
         {{"file", TextOrNull(r.LogFileName)},
          {"date", TextOrNull(r.Date)},
          {"lines", r.LineCount},
          {"complete", r.Complete}}},
        {"tool", {{"product", TextOrNull(r.Product)}, {"version", TextOrNull(r.Version)},
                  {"build_date", TextOrNull(r.BuildDate)}}},
        {"device",
         {{"name", TextOrNull(r.Device.Name)},
          {"library", TextOrNull(r.Device.Library)},
          {"protocols_supported", TextOrNull(r.Device.Protocols)},
          {"firmware_version", TextOrNull(r.Device.Firmware)},
          {"dll_version", TextOrNull(r.Device.Dll)},
          {"api_version", TextOrNull(r.Device.Api)}}},
        {"answers",
         {{"model_year", NumberOrNull(a.ModelYear)},
          {"engine_certification_year", NumberOrNull(a.EngineYear)},
          {"obd_ecus", NumberOrNull(a.ObdEcus)},
          {"reprogrammable_ecus", NumberOrNull(a.ReprogrammableEcus)},
          {"engine", TextOrNull(a.Engine)},
          {"powertrain", TextOrNull(a.Powertrain)},
          {"vehicle_type", TextOrNull(a.VehicleType)},
          {"iso15765", TextOrNull(a.Iso15765)},
          {"compliance", TextOrNull(a.Compliance)},
          {"tester_present", TextOrNull(a.TesterPresent)},
          {"contact", TextOrNull(a.Contact)}}},
        {"prompts", prompts},
        {"protocol", TextOrNull(r.Protocol)},
        {"ecus_found", NumberOrNull(r.EcusFound)},
        {"ecus", ecus},
        {"steps", steps},
        {"other_lines", Lines(r.OtherLines)},
        {"runs", runs},
        {"statistics", statistics},
        {"drive_cycles", drives},
        {"counts",
         {{"failures", r.Failures},
          {"j2534_failures", r.J2534Failures},
          {"warnings", r.Warnings},
          {"user_warnings", r.UserWarnings},
          {"comments", r.CommentLines}}},
        {"closing_line", TextOrNull(r.ClosingLine)},
        {"ended_by", TextOrNull(r.EndedBy)},
        {"verdict", r.Verdict},
        {"exit_code", r.ExitCode < 0 ? json(nullptr) : json(r.ExitCode)},
        {"exit_code_from", r.ExitCodeFromLog ? "log" : "kavel"},
    };
    // The log's bytes are not always UTF-8 (a name typed in another code
    // page): such a byte becomes U+FFFD rather than stop the file.
    return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}
