// html.cc - the results as one self-contained HTML page with SVG charts, no script and nothing loaded
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "results/markup.h"
#include "results/writers.h"

namespace {

// The page's own style. The policy below lets the browser load nothing and
// run no script at all, whatever a log holds.
const char kHead[] =
    "<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<style>\n"
    "body{font-family:system-ui,sans-serif;margin:1.5em auto;max-width:72em;padding:0 1em;color:#1b1b1b}\n"
    "h1{margin:0;font-size:2.4em}h2{margin-top:1.6em;border-bottom:1px solid #ccc}\n"
    ".verdict{padding:1em 1.2em;border-radius:6px;color:#fff}\n"
    ".v-PASSED{background:#1e7d32}.v-FAILED{background:#b71c1c}.v-INCOMPLETE{background:#e65100}.v-NONE{background:#455a64}\n"
    "table{border-collapse:collapse;width:100%}td,th{border:1px solid #ddd;padding:.3em .5em;vertical-align:top;"
    "text-align:left}\n"
    "th{background:#f3f3f3}tr.FAILED td.v{color:#b71c1c;font-weight:bold}tr.PASSED td.v{color:#1e7d32}\n"
    "tr.INCOMPLETE td.v{color:#e65100;font-weight:bold}\n"
    "pre{white-space:pre-wrap;margin:.2em 0;font-size:.9em}.FAILURE,.J2534{color:#b71c1c}.WARNING{color:#8d6e00}\n"
    ".note{color:#555}svg{max-width:100%;height:auto;background:#fafafa;border:1px solid #ddd}\n"
    "</style>\n";

// `v` rounded to `decimals` places, as text for a coordinate or a label: Num(254, 1) is "254.0",
// Num(80) is "80".
std::string Num(double v, int decimals = 0) {
    char s[64];
    snprintf(s, sizeof s, "%.*f", decimals, v);
    return s;
}

// The result goes into class attributes, the title and the headings without Markup, so it can only
// be one of four fixed words. An empty or unknown verdict becomes NONE, which has its own colour
// in the style sheet.
std::string VerdictClass(const std::string &v) {
    return v == "PASSED" || v == "FAILED" || v == "INCOMPLETE" ? v : "NONE";
}

// An empty value leaves the whole row out, so callers can pass each field without testing it
// first. `label` is written as it stands and has to be a literal; `value` goes through Markup.
void Row(std::string &out, const char *label, const std::string &value) {
    if (value.empty()) return;
    out += std::string("<tr><th>") + label + "</th><td>" + Markup(value) + "</td></tr>\n";
}
// A negative number counts as not known and leaves the row out; 0 is a real value and is printed.
void Row(std::string &out, const char *label, long value) {
    if (value >= 0) Row(out, label, std::to_string(value));
}

void KeptLines(std::string &out, const std::vector<ResultLine> &lines) {
    for (const ResultLine &l : lines) {
        // A space in a class attribute separates two classes, so the two-word categories are
        // mapped to the single names the style sheet colours. Any other category is its own class,
        // and the visible text keeps the category as logged.
        const std::string cls = l.Category == "J2534 FAILURE" ? "J2534" : l.Category == "USER WARNING" ? "WARNING"
                                                                                                      : l.Category;
        out += "<pre class=\"" + Markup(cls) + "\">line " + std::to_string(l.Line) + "  " + Markup(l.Category) + ": " +
               Markup(l.Text) + "</pre>\n";
    }
}

// Each ECU's response times: the statistics blocks' figures where the log has
// them (all blocks together), otherwise what the message trace shows.
struct EcuFigures {
    // One row of the response chart. For a row taken from the trace, Requests holds the number of
    // traced answers and Late stays 0, because the trace figures carry no count of late answers.
    std::string Id;
    double Average = 0, Longest = 0;
    long Requests = 0, Late = 0;
    bool FromStatistics = false;
};

// Works in two passes: the statistics blocks are merged per ECU first, then ECUs found only in the
// trace are appended. Rows keep the order in which the ECUs first appear, and that is the order of
// the bars.
std::vector<EcuFigures> Figures(const LogResults &r) {
    std::vector<EcuFigures> out;
    // ECU id to its index in `out`. An index stays valid when push_back moves the elements to new
    // memory; a stored pointer would not.
    std::map<std::string, size_t> at;
    for (const ResultStatistics &block : r.Statistics)
        for (const ResultEcuStatistics &s : block.Ecus) {
            if (!at.count(s.Ecu)) {
                at[s.Ecu] = out.size();
                out.push_back(EcuFigures{s.Ecu, 0, 0, 0, 0, true});
            }
            EcuFigures &f = out[at[s.Ecu]];
            const long requests = f.Requests + s.Requests;
            // The mean is weighted by requests: 10 requests at 20 ms, then 30 at 40 ms, give (20 *
            // 10 + 40 * 30) / 40 = 35 ms. f.Requests must still be the old count here, so it is
            // updated only afterwards. The test avoids dividing by zero when no block so far has a
            // request.
            if (requests > 0) f.Average = (f.Average * f.Requests + static_cast<double>(s.AverageMs) * s.Requests) / requests;
            f.Requests = requests;
            f.Longest = std::max(f.Longest, static_cast<double>(s.LongestMs));
            f.Late += s.Later;
        }
    for (const ResultEcu &e : r.Ecus) {
        // An ECU that has statistics keeps those alone, so that the two sources are never mixed in
        // one row. An ECU without a traced answer has nothing to draw and gets no row.
        if (at.count(e.Id) || e.TracedAnswers == 0) continue;
        at[e.Id] = out.size();
        out.push_back(EcuFigures{e.Id, e.TracedAverageMs, e.TracedLongestMs, e.TracedAnswers, 0, false});
    }
    return out;
}

// A horizontal bar chart: per ECU a bar for the average and one for the
// longest initial response time, and the count of late answers.
void ResponseChart(std::string &out, const std::vector<EcuFigures> &figures) {
    // The longest time of all ECUs sets the scale. Starting at 1 keeps the divisions below from
    // dividing by zero when all times are 0.
    double top = 1;
    for (const EcuFigures &f : figures) top = std::max(top, f.Longest);
    // Two ECUs give a height of 40 + 2 * 46 = 132. The 150 units added to the width below leave
    // room right of the bars for the late count.
    const int left = 110, width = 560, rowHeight = 46, height = 40 + rowHeight * static_cast<int>(figures.size());
    out += "<svg class=\"chart\" id=\"chart-response-times\" role=\"img\" viewBox=\"0 0 " + std::to_string(left + width + 150) +
           " " + std::to_string(height) + "\" width=\"" + std::to_string(left + width + 150) + "\" height=\"" +
           std::to_string(height) + "\" xmlns=\"http://www.w3.org/2000/svg\">\n";
    out += "<title>Initial response time per ECU (ms)</title>\n";
    int y = 24;
    for (const EcuFigures &f : figures) {
        // Bar lengths in drawing units: with a scale of 100 ms, an average of 25 ms is 25 / 100 *
        // 560 = 140 long. Where they are drawn, both lengths are raised to at least 1, so that a
        // time near 0 still shows as a thin bar.
        const double a = f.Average / top * width, l = f.Longest / top * width;
        out += "<g class=\"ecu\" data-ecu=\"" + Markup(f.Id) + "\">";
        out += "<text x=\"4\" y=\"" + std::to_string(y + 16) + "\" font-size=\"13\">ECU " + Markup(f.Id) + "</text>";
        out += "<rect class=\"average\" x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               Num(std::max(a, 1.0), 1) + "\" height=\"14\" fill=\"#1565c0\"/>";
        // The label follows the end of its bar with a gap of 4: a bar 140 long puts it at 110 +
        // 140 + 4 = 254. It uses the same minimum of 1 as the bar, so the two stay together.
        out += "<text x=\"" + Num(left + std::max(a, 1.0) + 4, 1) + "\" y=\"" + std::to_string(y + 12) +
               "\" font-size=\"11\">average " + Num(f.Average, 1) + " ms (" + std::to_string(f.Requests) + ")</text>";
        out += "<rect class=\"longest\" x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(y + 17) +
               "\" width=\"" + Num(std::max(l, 1.0), 1) + "\" height=\"14\" fill=\"#90a4ae\"/>";
        out += "<text x=\"" + Num(left + std::max(l, 1.0) + 4, 1) + "\" y=\"" + std::to_string(y + 29) +
               "\" font-size=\"11\">longest " + Num(f.Longest, 1) + " ms</text>";
        // The late count stands in a fixed column at x = 730, right of the longest possible bar,
        // which ends at 670. A trace row says "(trace)" instead of "0 late", which would claim
        // something the trace does not tell.
        out += "<text class=\"late\" x=\"" + std::to_string(left + width + 60) + "\" y=\"" + std::to_string(y + 20) +
               "\" font-size=\"12\" fill=\"" + (f.Late ? "#b71c1c" : "#555") + "\">" +
               (f.FromStatistics ? std::to_string(f.Late) + " late" : std::string("(trace)")) + "</text>";
        out += "</g>\n";
        y += rowHeight;
    }
    out += "</svg>\n";
}

// A drive cycle: speed and run time over the interface's time, the criteria
// met and each ECU's OBDCOND.
void DriveChart(std::string &out, const DriveCycle &d, size_t index) {
    // The starting values keep the three scales above zero for an empty cycle, and keep a car that
    // barely moves from filling the chart: 2 km/h is drawn at a fifth of the height. Negative
    // speeds and run times mean no value and are passed over.
    double tMax = 1, speedMax = 10, runMax = 10;
    for (const DriveSample &s : d.Samples) {
        tMax = std::max(tMax, s.TimeS);
        if (s.SpeedKmh >= 0) speedMax = std::max(speedMax, static_cast<double>(s.SpeedKmh));
        if (s.RunTimeS >= 0) runMax = std::max(runMax, static_cast<double>(s.RunTimeS));
    }
    // OBDCOND readings have times of their own, which may lie after the last sample; without this
    // their dots would fall outside the chart.
    for (const DriveObdcond &o : d.Obdcond) tMax = std::max(tMax, o.TimeS);
    const int left = 50, top = 20, width = 700, height = 240;
    // Interface time to a horizontal position: with tMax 200, a time of 50 s lands at 50 + 50 /
    // 200 * 700 = 225.0.
    auto x = [&](double t) { return Num(left + t / tMax * width, 1); };
    // SVG counts y downwards, so values are subtracted from the lower edge at 260: with speedMax
    // 80, a speed of 40 is drawn at 260 - 120 = 140.0.
    auto ys = [&](double v) { return Num(top + height - v / speedMax * height, 1); };
    // Run time has a scale of its own, so the dashed line can use the full height too. Heights of
    // the two curves cannot be compared with each other.
    auto yr = [&](double v) { return Num(top + height - v / runMax * height, 1); };
    // The index keeps the id unique in the page even when two drive cycles belong to the same
    // Test.
    out += "<svg class=\"chart timeline\" id=\"chart-drive-" + std::to_string(index) + "\" role=\"img\" viewBox=\"0 0 " +
           std::to_string(left + width + 60) + " " + std::to_string(top + height + 70) + "\" width=\"" +
           std::to_string(left + width + 60) + "\" height=\"" + std::to_string(top + height + 70) +
           "\" xmlns=\"http://www.w3.org/2000/svg\">\n";
    out += "<title>Drive cycle of Test " + Markup(d.Step) + "</title>\n";
    out += "<rect x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(top) + "\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" fill=\"none\" stroke=\"#bbb\"/>\n";
    // The two point lists are built apart because a sample may have one value and lack the other.
    // A missing value adds no point, so the line runs straight from the point before it to the one
    // after.
    std::string speed, run;
    for (const DriveSample &s : d.Samples) {
        if (s.SpeedKmh >= 0) speed += x(s.TimeS) + "," + ys(s.SpeedKmh) + " ";
        if (s.RunTimeS >= 0) run += x(s.TimeS) + "," + yr(s.RunTimeS) + " ";
    }
    if (!speed.empty())
        out += "<polyline class=\"speed\" fill=\"none\" stroke=\"#1565c0\" stroke-width=\"2\" points=\"" + speed + "\"/>\n";
    if (!run.empty())
        out += "<polyline class=\"run-time\" fill=\"none\" stroke=\"#6d4c41\" stroke-dasharray=\"4 3\" points=\"" + run +
               "\"/>\n";
    // The criteria: a mark at the run time each was met (the run-time axis).
    int labelRow = 0;
    for (const DriveEvent &e : d.Events) {
        // An event without a label gets no mark here, but it still has its row in the table below
        // the chart.
        if (e.Label.empty()) continue;
        // The event's place: the first sample whose run time reaches the event's.
        double t = tMax;
        // An event knows only its run time, while the axis shows interface time, so the samples
        // translate. With samples at 10 s (run time 5) and 20 s (run time 15), an event at run
        // time 12 is drawn at 20 s. If no sample reaches the event's run time, it stays at the
        // right edge.
        for (const DriveSample &s : d.Samples)
            if (s.RunTimeS >= e.RunS) {
                t = s.TimeS;
                break;
            }
        out += "<line class=\"criterion\" x1=\"" + x(t) + "\" x2=\"" + x(t) + "\" y1=\"" + std::to_string(top) +
               "\" y2=\"" + std::to_string(top + height) + "\" stroke=\"#2e7d32\"/>";
        // Labels step through four heights, 32, 44, 56 and 68, and then start again, so that the
        // texts of criteria met close together do not cover one another at once.
        out += "<text x=\"" + x(t) + "\" y=\"" + std::to_string(top + 12 + 12 * (labelRow++ % 4)) +
               "\" font-size=\"10\" fill=\"#2e7d32\">" + Markup(e.Label) + " (" + std::to_string(e.RunS) + " s)</text>\n";
    }
    // OBDCOND: a dot each time an ECU's value changes, with the value.
    std::map<std::string, int> last;
    for (const DriveObdcond &o : d.Obdcond) {
        // Each ECU is compared with its own last drawn value, and its first reading is always
        // drawn: 0, 0, 1, 1, 0 gives three dots, at the first, third and fifth reading.
        auto it = last.find(o.Ecu);
        if (it != last.end() && it->second == o.Value) continue;
        last[o.Ecu] = o.Value;
        out += "<circle class=\"obdcond\" cx=\"" + x(o.TimeS) + "\" cy=\"" + std::to_string(top + height + 20) +
               "\" r=\"4\" fill=\"#ad1457\"/><text x=\"" + x(o.TimeS) + "\" y=\"" + std::to_string(top + height + 36) +
               "\" font-size=\"10\">" + Markup(o.Ecu) + "=" + std::to_string(o.Value) + "</text>\n";
    }
    // The top of each vertical scale, in the colour of its curve: speed on the left, run time on
    // the right. The lower edge of the frame is 0 for both.
    out += "<text x=\"4\" y=\"" + std::to_string(top + 10) + "\" font-size=\"11\" fill=\"#1565c0\">" + Num(speedMax) +
           " km/h</text>";
    out += "<text x=\"" + std::to_string(left + width + 4) + "\" y=\"" + std::to_string(top + 10) +
           "\" font-size=\"11\" fill=\"#6d4c41\">" + Num(runMax) + " s</text>";
    // The ends of the time axis, at y = 320. That is below the OBDCOND dots at 280 and their
    // values at 296, and inside the drawing's height of 330.
    out += "<text x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(top + height + 60) +
           "\" font-size=\"11\">0 s</text><text x=\"" + std::to_string(left + width - 40) + "\" y=\"" +
           std::to_string(top + height + 60) + "\" font-size=\"11\">" + Num(tMax) + " s</text>";
    out += "<text x=\"" + std::to_string(left + 80) + "\" y=\"" + std::to_string(top + height + 60) +
           "\" font-size=\"11\">speed (solid), run time (dashed), criteria met (green), OBDCOND (dots)</text>\n";
    out += "</svg>\n";
}

}  // namespace

// Builds the page from top to bottom in one string and leaves writing it to the caller. Text that
// comes from the log passes through Markup or VerdictClass before it is appended; a new field has
// to do the same, or a log could put its own tags into the page.
std::string ResultsHtmlText(const LogResults &r) {
    const std::string verdict = VerdictClass(r.Verdict);
    const std::string logName = r.LogFileName.empty() ? std::string("kavel log") : r.LogFileName;
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n";
    out += kHead;
    out += "<title>kavel " + verdict + ": " + Markup(logName) + "</title>\n</head>\n<body>\n";

    // The verdict first.
    std::string runs;
    // The names and verdicts are joined raw here and go through Markup once, as a whole, where
    // `runs` is written. Escaping them here as well would show the escapes to the reader.
    for (const ResultRun &run : r.Runs) runs += (runs.empty() ? "" : ", ") + run.Name + " " + run.Verdict;
    // A log without a recognised verdict, such as one that only reports, is headed REPORT, while
    // its class stays v-NONE for the colour.
    out += "<header id=\"verdict\" class=\"verdict v-" + verdict + "\"><h1 id=\"verdict-word\">" +
           (verdict == "NONE" ? std::string("REPORT") : verdict) + "</h1>\n<p>" + Markup(logName);
    if (!runs.empty()) out += " &#8212; " + Markup(runs);
    // An exit code of -1 means the program went on after this log, so nothing is shown; 0 is
    // shown.
    if (r.ExitCode >= 0) out += " &#8212; exit code " + std::to_string(r.ExitCode);
    if (!r.EndedBy.empty()) out += " &#8212; ended by " + Markup(r.EndedBy);
    out += "</p>\n<p>" + std::to_string(r.Failures) + " FAILURE, " + std::to_string(r.J2534Failures) +
           " J2534 FAILURE, " + std::to_string(r.Warnings) + " WARNING line(s)</p>\n</header>\n";
    if (!r.Complete)
        out += "<p class=\"note\" id=\"cut-short\">The log does not end the way a finished run ends its log: it was "
               "cut short.</p>\n";

    // The vehicle and the answers.
    out += "<section id=\"vehicle\"><h2>Vehicle, device and answers</h2>\n<table>\n";
    const ResultAnswers &a = r.Answers;
    Row(out, "Model year", a.ModelYear);
    Row(out, "Engine certification year", a.EngineYear);
    Row(out, "OBD ECUs", a.ObdEcus);
    Row(out, "Reprogrammable ECUs", a.ReprogrammableEcus);
    Row(out, "Engine", a.Engine);
    Row(out, "Powertrain", a.Powertrain);
    Row(out, "Vehicle type", a.VehicleType);
    Row(out, "ISO 15765", a.Iso15765);
    Row(out, "Compliance", a.Compliance);
    Row(out, "Tester present", a.TesterPresent);
    Row(out, "Contact", a.Contact);
    Row(out, "Protocol", r.Protocol);
    Row(out, "ECUs found", r.EcusFound);
    // With no ECU the joined list stays empty, and Row then leaves the line out.
    std::string ids;
    for (const ResultEcu &e : r.Ecus) ids += (ids.empty() ? "" : ", ") + e.Id;
    Row(out, "ECUs", ids);
    Row(out, "Device", r.Device.Name);
    Row(out, "Library", r.Device.Library);
    Row(out, "Firmware", r.Device.Firmware);
    Row(out, "DLL", r.Device.Dll);
    Row(out, "API", r.Device.Api);
    // Without a product name the joined text would be only blanks and brackets, which Row would
    // not take as empty; the empty string makes it drop the row.
    Row(out, "Software", r.Product.empty() ? std::string() : r.Product + " " + r.Version + " (" + r.BuildDate + ")");
    Row(out, "Log date", r.Date);
    out += "</table>\n</section>\n";

    // Every step, the failed ones opened with their lines.
    out += "<section id=\"steps\"><h2>Test steps</h2>\n";
    if (r.Steps.empty()) out += "<p class=\"note\">The log has no test step.</p>\n";
    out += "<table id=\"step-table\">\n<thead><tr><th>Test</th><th>Title</th><th>Verdict</th><th>Lines</th></tr>"
           "</thead>\n<tbody>\n";
    for (const ResultStep &s : r.Steps) {
        const std::string v = VerdictClass(s.Verdict);
        bool failed = s.Verdict == "FAILED";
        // A failure line opens the step even when its verdict is not FAILED, so a PASSED step with
        // a J2534 FAILURE line is not left folded. The row's class still follows the verdict
        // alone.
        for (const ResultLine &l : s.Lines) failed = failed || l.Category == "FAILURE" || l.Category == "J2534 FAILURE";
        out += "<tr class=\"step " + v + "\"><td>" + Markup(s.Number) + "</td><td>" + Markup(s.Title) +
               "</td><td class=\"v\">" + (v == "NONE" ? std::string("&#8212;") : v) + "</td><td>";
        // A step without kept lines gets an empty cell instead of a fold with nothing in it.
        if (!s.Lines.empty()) {
            out += std::string("<details") + (failed ? " open" : "") + "><summary>" + std::to_string(s.Lines.size()) +
                   " line(s)</summary>\n";
            KeptLines(out, s.Lines);
            out += "</details>";
        }
        out += "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n</section>\n";
    if (!r.OtherLines.empty()) {
        out += "<section id=\"other-lines\"><h2>Outside the test steps</h2>\n";
        KeptLines(out, r.OtherLines);
        out += "</section>\n";
    }

    out += "<section id=\"response-times\"><h2>Response times</h2>\n";
    const std::vector<EcuFigures> figures = Figures(r);
    if (figures.empty()) {
        out += "<p class=\"note\">No ECU answered in this log.</p>\n";
    } else {
        out += "<p class=\"note\">Initial response time per ECU: average (blue) and longest (grey), in ms, with the "
               "answers later than allowed, from the statistics blocks; an ECU marked (trace) has no statistics block "
               "and its figures are taken from the message trace.</p>\n";
        ResponseChart(out, figures);
    }
    out += "</section>\n";

    if (!r.DriveCycles.empty()) {
        out += "<section id=\"drive-cycles\"><h2>Drive cycles</h2>\n";
        for (size_t i = 0; i < r.DriveCycles.size(); i++) {
            const DriveCycle &d = r.DriveCycles[i];
            out += "<h3>Test " + Markup(d.Step) + "</h3>\n";
            DriveChart(out, d, i);
            out += "<table class=\"criteria\"><thead><tr><th>Idle s</th><th>Speed s</th><th>Run s</th><th>Event</th>"
                   "</tr></thead><tbody>\n";
            // Lists all events of the cycle, also those without a label, which have no mark in the
            // chart.
            for (const DriveEvent &e : d.Events)
                out += "<tr><td>" + std::to_string(e.IdleS) + "</td><td>" + std::to_string(e.SpeedS) + "</td><td>" +
                       std::to_string(e.RunS) + "</td><td>" + Markup(e.Label) + "</td></tr>\n";
            out += "</tbody></table>\n";
        }
        out += "</section>\n";
    }

    if (!r.Prompts.empty()) {
        out += "<section id=\"prompts\"><h2>Prompts and answers</h2>\n<table>\n<thead><tr><th>Test</th><th>Prompt"
               "</th><th>Answer</th></tr></thead>\n<tbody>\n";
        // The prompt stands in a pre element, so its line breaks stay as they were on the screen.
        for (const ResultPrompt &p : r.Prompts)
            out += "<tr><td>" + Markup(p.Step) + "</td><td><pre>" + Markup(p.Text) + "</pre></td><td>" +
                   Markup(p.Answer) + "</td></tr>\n";
        out += "</tbody>\n</table>\n</section>\n";
    }
    if (!r.ClosingLine.empty()) out += "<p id=\"closing-line\">" + Markup(r.ClosingLine) + "</p>\n";
    out += "</body>\n</html>\n";
    return out;
}
