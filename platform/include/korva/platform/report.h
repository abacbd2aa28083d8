#pragma once
// The report engine of the library: a banded list report laid out by our own renderer onto any
// paged device (a printer, a PDF file), and the system's print dialog.
//
// A report has a header band and a footer band on every page and one detail band per row of its
// rows. Positions and sizes are millimetres from the band's top-left corner; fonts are points.
// A detail band grows with its tallest element (a memo wraps its whole text at word boundaries,
// empty lines kept); a row never breaks across pages unless it is taller than a page's room for
// details, and then it continues on the next page.
#include <QMarginsF>
#include <QPageSize>
#include <QString>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace korva::platform {

struct ReportFont {
    double points = 8;
    bool bold = false;
    bool italic = false;
};

enum class ReportAlign { Left, Right };

struct ReportElement {
    enum class Kind {
        Label,       // fixed text (its caption may change until the report prints)
        Line,        // horizontal line across its width
        Field,       // the row's value of a field, on one line
        Memo,        // the row's value of a field, wrapped, stretching the band downwards
        Date,        // the date of printing, "dd/mm/yyyy"
        PageNumber,  // the page's number, from 1
    };
    Kind kind = Kind::Label;
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    QString text;  // Label: the caption; Field, Memo: the field's name
    ReportFont font;
    ReportAlign align = ReportAlign::Left;
};

struct ReportBand {
    double height = 0;
    std::vector<ReportElement> elements;
};

// The rows a report prints, in order.
class ReportRows {
public:
    virtual ~ReportRows() = default;
    virtual void first() = 0;
    virtual bool eof() = 0;
    virtual void next() = 0;
    virtual QString text(const QString& field) = 0;
};

class BandedReport {
public:
    QPageSize paper{QPageSize::A4};
    QMarginsF margins;  // millimetres: left, top, right, bottom
    ReportBand header;
    ReportBand detail;
    ReportBand footer;
    // Runs just before the report is laid out (the report's before-print event).
    std::function<void()> beforePrint;

    // The element of that name in any band; null when there is none.
    ReportElement* element(const QString& name);

    // Lays the report out on the device, page after page; returns the number of pages.
    int print(QPagedPaintDevice& device, ReportRows& rows);
};

// The report's text font: Arial, which the system maps to a metric-compatible font.
QFont reportFont(const ReportFont& font);

// Opens the system's print dialog and, when the user confirms, hands the chosen printer to
// `print`. With no printer installed the dialog offers a PDF file, by default `defaultFile` in
// the user's documents folder. Returns false when the user cancels.
bool printWithDialog(QWidget* parent, const std::function<void(QPrinter&)>& print,
                     const QString& defaultFile = QStringLiteral("Report.pdf"));

// The PDF file the print dialog proposes when no printer is installed.
QString defaultPrintFile(const QString& fileName = QStringLiteral("Report.pdf"));

}  // namespace korva::platform
