/*
 * Turns a simulation report into one SVG string. Single and ensemble reports are first reduced to
 * the same Timeline, so the drawing code handles one shape and asks only whether there is more
 * than one run. The axis ranges come from the values themselves, and small lambdas map time, money
 * and floors to picture coordinates. Elements are then appended in paint order, grid first and
 * legend last, since SVG draws later elements over earlier ones. A report that is no object or has
 * no samples ends in PlotError before any SVG text is built.
 */
#include "sim/TimelinePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "sim/Ensemble.h"
#include "sim/Progress.h"

namespace sim {
namespace {

using nlohmann::ordered_json;

// A quantity over the samples: its 10th, 50th and 90th percentile (all three the same for one run).
struct Series {
    // The three vectors grow together through Add, so index i is the same sample in each and in
    // Timeline::t.
    std::vector<double> low, mid, high;
    void Add(double l, double m, double h) {
        low.push_back(l);
        mid.push_back(m);
        high.push_back(h);
    }
};

struct Timeline {
    std::vector<double> t;
    Series money, income, floors;
    std::vector<std::vector<double>> purchases;  // per run
    std::size_t runs = 1;
    double seconds = 0;
};

// A single run has no spread, so each value is stored as its own low, median and high.
Timeline FromSingle(const ordered_json& report) {
    Timeline tl;
    tl.seconds = report["simulated_seconds"].get<double>();
    double before = 0, earnedBefore = 0;
    for (const auto& s : report["timeline"]) {
        const double t = s["t"].get<double>(), money = s["money"].get<double>(), earned = s["earned"].get<double>();
        const double floors = s["floors"].get<double>();
        // Income is the growth of the running total since the previous sample, scaled to a minute:
        // earned 100 at 60 s and 400 at 90 s gives 300 * 60 / 30 = 600. The first sample is
        // measured from zero at time zero, and a sample whose time does not advance counts as 0
        // instead of dividing by zero.
        const double income = t > before ? (earned - earnedBefore) * 60.0 / (t - before) : 0.0;
        tl.t.push_back(t);
        tl.money.Add(money, money, money);
        tl.income.Add(income, income, income);
        tl.floors.Add(floors, floors, floors);
        before = t;
        earnedBefore = earned;
    }
    tl.purchases.push_back(FloorPurchaseTimes(report["timeline"]));
    return tl;
}

Timeline FromEnsemble(const ordered_json& report) {
    Timeline tl;
    tl.seconds = report["simulated_seconds"].get<double>();
    const auto& ensemble = report["ensemble"];
    auto add = [](Series& series, const ordered_json& p) {
        series.Add(p["p10"].get<double>(), p["p50"].get<double>(), p["p90"].get<double>());
    };
    for (const auto& s : ensemble["timeline"]) {
        tl.t.push_back(s["t"].get<double>());
        add(tl.money, s["money"]);
        add(tl.income, s["income_per_minute"]);
        add(tl.floors, s["floors"]);
    }
    for (const auto& run : ensemble["runs"]) tl.purchases.push_back(run["floor_purchases"].get<std::vector<double>>());
    // An ensemble of one run is drawn like a single run: no bands, and the single-run title.
    tl.runs = ensemble["runs"].size();
    return tl;
}

// "$1", "$10K", "$1B", then "$1e15" and up: labels for the powers of ten of the money axis.
std::string MoneyLabel(int power) {
    static const char* const kSuffix[] = {"", "K", "M", "B", "T"};
    if (power < 0) return "$1e" + std::to_string(power);
    if (power < 15) {
        // Power 4 is group 1 with one zero, "$10K"; power 14 is group 4 with two, "$100T". Power
        // 15 would index past the five suffixes, hence the limit above.
        const int group = power / 3;
        const int digits = power % 3;
        return "$" + std::string("1") + std::string(static_cast<std::size_t>(digits), '0') + kSuffix[group];
    }
    return "$1e" + std::to_string(power);
}

std::string TimeLabel(double seconds, bool hours) {
    char text[32];
    if (hours) std::snprintf(text, sizeof text, "%gh", seconds / 3600.0);
    else std::snprintf(text, sizeof text, "%gm", seconds / 60.0);
    return text;
}

// Picks the first step that cuts span into at most `most` intervals, so steps must be non-empty
// and ascending. A span of 30 with most 8 rejects 1 and 2 (30 and 15 intervals) and takes 5 (6
// intervals).
double NiceStep(double span, int most, std::initializer_list<double> steps) {
    for (double step : steps)
        if (span / step <= most) return step;
    // No listed step is coarse enough, so a whole multiple of the last one is used. Span 1000,
    // most 8 and last step 100 give ceil(1.25) * 100 = 200.
    return *(steps.end() - 1) * std::ceil(span / most / *(steps.end() - 1));
}

class Svg {
public:
    Svg(int width, int height) {
        Add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
            "font-family=\"sans-serif\" font-size=\"12\">\n",
            width, height, width, height);
        Add("<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", width, height);
    }
    template <typename... A>
    void Add(const char* format, A... args) {
        // snprintf cuts whatever exceeds this buffer, so text of unbounded length, such as point
        // lists, has to go through Raw.
        char line[512];
        std::snprintf(line, sizeof line, format, args...);
        text_ += line;
    }
    void Raw(const std::string& s) { text_ += s; }
    std::string Finish() { return text_ + "</svg>\n"; }

private:
    std::string text_;
};

std::string Points(const std::vector<double>& xs, const std::vector<double>& ys) {
    std::string points;
    char p[48];
    for (std::size_t i = 0; i < xs.size(); ++i) {
        std::snprintf(p, sizeof p, "%s%.1f,%.1f", i ? " " : "", xs[i], ys[i]);
        points += p;
    }
    return points;
}

}  // namespace

std::string TimelineSvg(const ordered_json& report) {
    if (!report.is_object()) throw PlotError("the report is not a JSON object");
    Timeline tl;
    try {
        tl = report.contains("ensemble") ? FromEnsemble(report) : FromSingle(report);
    } catch (const nlohmann::json::exception& e) {
        throw PlotError(std::string("the report's timeline cannot be read: ") + e.what());
    }
    if (tl.t.empty()) throw PlotError("the report has no timeline samples to draw (a run shorter than a minute has none)");

    constexpr int kWidth = 960, kHeight = 540;
    constexpr double left = 80, right = 880, top = 50, bottom = 470;
    // The last sample may lie past the stated duration; taking the larger keeps it inside the
    // frame.
    const double tEnd = std::max(tl.seconds, tl.t.back());

    // Money axis: whole powers of ten around every positive value drawn.
    double smallest = INFINITY, largest = 0;
    for (const Series* s : {&tl.money, &tl.income})
        for (const auto* values : {&s->low, &s->mid, &s->high})
            for (double v : *values)
                if (v > 0) {
                    smallest = std::min(smallest, v);
                    largest = std::max(largest, v);
                }
    int lowPower = 0, highPower = 1;
    if (largest > 0) {
        lowPower = static_cast<int>(std::floor(std::log10(smallest)));
        // At least one decade is kept, since yMoney divides by the difference: if every value is
        // 100, both logarithms are 2 and the top becomes 3.
        highPower = std::max(lowPower + 1, static_cast<int>(std::ceil(std::log10(largest))));
    }
    const int powerStep = std::max(1, (highPower - lowPower + 9) / 10);
    double floorsTop = 1;
    for (double v : tl.floors.high) floorsTop = std::max(floorsTop, v);
    const double floorStep = NiceStep(floorsTop, 8, {1, 2, 5, 10, 20, 25, 50, 100});
    // The top is raised to a whole step so that the highest label sits on the frame: 33 floors
    // with step 5 give 35.
    floorsTop = std::ceil(floorsTop / floorStep) * floorStep;

    auto x = [&](double t) { return left + (right - left) * t / tEnd; };
    auto yMoney = [&](double v) {
        const double p = v > 0 ? std::log10(v) : lowPower;
        // SVG's y grows downwards, so values are subtracted from the bottom. With powers 2 to 6,
        // 10000 has logarithm 4 and lands halfway, at 470 - 420 * 2 / 4 = 260.
        return bottom - (bottom - top) * (std::clamp(p, double(lowPower), double(highPower)) - lowPower) / (highPower - lowPower);
    };
    auto yFloors = [&](double v) { return bottom - (bottom - top) * v / floorsTop; };

    Svg svg(kWidth, kHeight);
    const std::string title = tl.runs > 1 ? "tower sim: " + std::to_string(tl.runs) + " runs, " + ClockText(tl.seconds) +
                                                " simulated (bands: 10th to 90th percentile, line: median)"
                                          : "tower sim: one run, " + ClockText(tl.seconds) + " simulated";
    svg.Add("<text x=\"%g\" y=\"28\" font-size=\"15\">%s</text>\n", left, title.c_str());

    // Grid and axes.
    svg.Raw("<g stroke=\"#ddd\" stroke-width=\"1\">\n");
    for (int p = lowPower; p <= highPower; p += powerStep)
        svg.Add("<line x1=\"%g\" y1=\"%.1f\" x2=\"%g\" y2=\"%.1f\"/>\n", left, yMoney(std::pow(10.0, p)), right, yMoney(std::pow(10.0, p)));
    const bool hours = tEnd >= 7200;
    // 600 s get a line each minute and 36000 s one each hour: ten intervals either way.
    const double tStep = NiceStep(tEnd, 10, {60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 14400, 21600, 43200, 86400});
    for (double t = 0; t <= tEnd + 1e-9; t += tStep)
        svg.Add("<line x1=\"%.1f\" y1=\"%g\" x2=\"%.1f\" y2=\"%g\"/>\n", x(t), top, x(t), bottom);
    svg.Raw("</g>\n");
    svg.Add("<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" stroke=\"#444\"/>\n", left, top, right - left, bottom - top);
    svg.Raw("<g fill=\"#444\">\n");
    for (int p = lowPower; p <= highPower; p += powerStep)
        svg.Add("<text x=\"%g\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", left - 6, yMoney(std::pow(10.0, p)) + 4,
                MoneyLabel(p).c_str());
    for (double f = 0; f <= floorsTop + 1e-9; f += floorStep)
        svg.Add("<text x=\"%g\" y=\"%.1f\" fill=\"#3465a4\">%g</text>\n", right + 6, yFloors(f) + 4, f);
    for (double t = 0; t <= tEnd + 1e-9; t += tStep)
        svg.Add("<text x=\"%.1f\" y=\"%g\" text-anchor=\"middle\">%s</text>\n", x(t), bottom + 18, TimeLabel(t, hours).c_str());
    svg.Add("<text x=\"%g\" y=\"%g\" text-anchor=\"middle\">simulated time</text>\n", (left + right) / 2, bottom + 38);
    svg.Add("<text x=\"%g\" y=\"%g\" fill=\"#3465a4\" text-anchor=\"end\">floors</text>\n", right + 40, top - 10);
    svg.Raw("</g>\n");

    // Bands, then median lines, then the purchase marks along the bottom.
    struct Drawn {
        const Series* series;
        const char* colour;
        bool floors;
    };
    const Drawn drawn[] = {{&tl.money, "#2a9d4b", false}, {&tl.income, "#e07b00", false}, {&tl.floors, "#3465a4", true}};
    std::vector<double> xs;
    for (double t : tl.t) xs.push_back(x(t));
    for (const auto& d : drawn) {
        auto y = [&](double v) { return d.floors ? yFloors(v) : yMoney(v); };
        std::vector<double> ysLow, ysMid, ysHigh;
        for (std::size_t i = 0; i < tl.t.size(); ++i) {
            ysLow.push_back(y(d.series->low[i]));
            ysMid.push_back(y(d.series->mid[i]));
            ysHigh.push_back(y(d.series->high[i]));
        }
        if (tl.runs > 1) {
            // One closed outline: along the 90th percentile from left to right, then back along
            // the 10th from right to left. Without the reversal the polygon would cross itself.
            std::vector<double> bandX = xs, bandY = ysHigh;
            bandX.insert(bandX.end(), xs.rbegin(), xs.rend());
            bandY.insert(bandY.end(), ysLow.rbegin(), ysLow.rend());
            svg.Raw("<polygon fill=\"" + std::string(d.colour) + "\" fill-opacity=\"0.2\" stroke=\"none\" points=\"" +
                    Points(bandX, bandY) + "\"/>\n");
        }
        svg.Raw("<polyline fill=\"none\" stroke=\"" + std::string(d.colour) + "\" stroke-width=\"2\" points=\"" + Points(xs, ysMid) +
                "\"/>\n");
    }
    // Marks of many runs overlap, so each is fainter: 1 for one run, 0.25 for four, and 0.15 from
    // seven on.
    const double markOpacity = std::max(0.15, 1.0 / static_cast<double>(tl.purchases.size()));
    svg.Add("<g stroke=\"#3465a4\" stroke-opacity=\"%.2f\" stroke-width=\"1.5\">\n", markOpacity);
    for (const auto& run : tl.purchases)
        for (double t : run) svg.Add("<line x1=\"%.1f\" y1=\"%g\" x2=\"%.1f\" y2=\"%g\"/>\n", x(t), bottom, x(t), bottom - 10);
    svg.Raw("</g>\n");

    // Legend.
    const char* const names[] = {"money", "income per minute", "floors (right axis)"};
    svg.Add("<rect x=\"%g\" y=\"%g\" width=\"178\" height=\"82\" fill=\"white\" fill-opacity=\"0.85\" stroke=\"#ccc\"/>\n", left + 10,
            top + 10);
    for (int i = 0; i < 3; ++i) {
        const double ly = top + 26 + 18 * i;
        svg.Add("<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"%s\" stroke-width=\"3\"/>\n", left + 20, ly, left + 44, ly,
                drawn[i].colour);
        svg.Add("<text x=\"%g\" y=\"%g\">%s</text>\n", left + 52, ly + 4, names[i]);
    }
    // Fourth row, drawn apart from the loop because its sample is a vertical tick like the
    // purchase marks and not a series line.
    const double ly = top + 26 + 18 * 3;
    svg.Add("<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"#3465a4\" stroke-width=\"1.5\"/>\n", left + 32, ly + 5, left + 32,
            ly - 5);
    svg.Add("<text x=\"%g\" y=\"%g\">a floor bought</text>\n", left + 52, ly + 4);
    return svg.Finish();
}

}  // namespace sim
