// The accuracy of a panel after each controller tool, on the simulated PC:
// for each panel and firmware generation, KORIN resident with its default
// mapping, then PERIX, GRUVEN and LINZERO in turn. After each stage the
// finger-to-report error on the centres of a 9 x 9 division of the
// targets' area (raw units), and after PERIX and GRUVEN also the
// finger-to-cursor error through KORIN on the same fingers (virtual units). Prints a table and
// asserts nothing; scripts/measure/controller_accuracy.py runs it.
#include <cstdio>

#include "tests/road/road.h"

namespace {

struct Panel {
    const char* name;
    emu::PanelModel model;
};

void row(const char* panel, const char* firmware, const char* stage, const road::Error& report,
         const road::Error* cursor)
{
    std::printf("%-11s %-4s %-14s %8.2f %7.2f", panel, firmware, stage, report.largest, report.mean);
    if (cursor)
        std::printf(" %9.2f %7.2f", cursor->largest, cursor->mean);
    std::printf("\n");
}

} // namespace

int main()
{
    const Panel panels[] = {
        {"demo", road::demoPanel()}, {"bowed", road::bowedPanel()}, {"pincushion", road::pincushionPanel()}};
    const std::vector<road::Finger> area = road::targetArea(9);
    std::printf("finger to report (raw units) and finger to KORIN's cursor with its default mapping\n"
                "(virtual units), largest and mean distance over the centres of a 9 x 9 division of\n"
                "the targets' area, 102..1944; PERIX, GRUVEN and LINZERO run in this order\n\n");
    std::printf("%-11s %-4s %-14s %8s %7s %9s %7s\n", "panel", "fw", "stage", "report", "mean", "cursor",
                "mean");
    int failed = 0;
    for (const Panel& p : panels) {
        for (const char* version : {road::NEW_FIRMWARE, road::OLD_FIRMWARE}) {
            const char* fw = version == road::NEW_FIRMWARE ? "new" : "old";
            road::RoadPc pc(p.model, version);
            if (!pc.korin()) {
                std::fprintf(stderr, "%s %s: KORIN did not stay resident\n", p.name, fw);
                ++failed;
                continue;
            }
            row(p.name, fw, "before", pc.reportError(area), nullptr);
            const int perix = pc.perix();
            road::Error cursor = pc.cursorError(area);
            row(p.name, fw, "after PERIX", pc.reportError(area), &cursor);
            const int gruven = pc.gruven();
            cursor = pc.cursorError(area);
            row(p.name, fw, "after GRUVEN", pc.reportError(area), &cursor);
            const int linzero = pc.linzero();
            row(p.name, fw, "after LINZERO", pc.reportError(area), nullptr);
            if (perix != 0 || gruven != 0 || linzero != 0) {
                std::fprintf(stderr, "%s %s: exit codes PERIX %d, GRUVEN %d, LINZERO %d\n", p.name, fw, perix,
                             gruven, linzero);
                ++failed;
            }
        }
    }
    return failed ? 1 : 0;
}
