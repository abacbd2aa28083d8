/*
 * Prints banded reports: a header and footer on each page and one detail band per data row, with
 * element positions given in millimetres and converted to device dots. BandedReport::print runs
 * the beforePrint callback, sets the page layout and hands the report to a Renderer. The
 * Renderer's run opens the painter, starts the first page and prints rows until the source reports
 * eof. Memo elements are wrapped by MemoLines and may run over several pages. printWithDialog asks
 * for a printer, presetting PDF output to a file when none is installed, and then calls the
 * caller's print function.
 */
#include "korva/platform/report.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "korva/platform/formats.h"

namespace korva::platform {

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kPointsPerInch = 72.0;
constexpr double kLineWidthPoints = 0.75;

// One element ready to draw: its font measured for the device, its place in device dots.
struct Placed {
    const ReportElement* element = nullptr;
    QFont font;
    // QFontMetricsF has no default constructor, so a placeholder is built here and replaced in
    // place().
    QFontMetricsF metrics{QFont()};
    double left = 0;
    double top = 0;
    double width = 0;
    double widest = 0;  // the widest character of the font
};

// The lines of a memo: each paragraph wrapped to the width at word boundaries (a word wider than
// the width breaks where it must); empty paragraphs stay as empty lines. The shaped lines are
// kept and drawn as they are, so the text is shaped once.
class MemoLines {
public:
    MemoLines(const QString& text, const QFont& font, double width, QPaintDevice* device) {
        // Empty text gives no lines at all. Each empty paragraph inside the text gives one undrawn
        // line that still takes a line of height.
        if (text.isEmpty()) {
            return;
        }
        QString normalized = text;
        // CRLF is collapsed before lone CR, so "a\r\nb" becomes two paragraphs, not three.
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (const QString& paragraph : normalized.split(QLatin1Char('\n'))) {
            if (paragraph.isEmpty()) {
                lines_.push_back({nullptr, 0});
                continue;
            }
            // Layouts are held by unique_ptr, so the raw pointers stored in Line stay valid when
            // MemoLines or its vectors are moved.
            auto layout = std::make_unique<QTextLayout>(paragraph, font, device);
            layout->setTextOption(option);
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLineWidth(width);
                // Every line sits at the origin, so the point passed to draw becomes that line's
                // top-left corner.
                line.setPosition(QPointF(0, 0));
                lines_.push_back({layout.get(), line.lineNumber()});
            }
            layout->endLayout();
            layouts_.push_back(std::move(layout));
        }
    }

    std::size_t count() const { return lines_.size(); }

    // Draws a line with its top-left corner at the point.
    void draw(QPainter& painter, std::size_t index, const QPointF& topLeft) const {
        const Line& line = lines_[index];
        if (line.layout) {
            line.layout->lineAt(line.number).draw(&painter, topLeft);
        }
    }

private:
    struct Line {
        const QTextLayout* layout;
        int number;
    };
    std::vector<std::unique_ptr<QTextLayout>> layouts_;
    std::vector<Line> lines_;
};

class Renderer {
public:
    Renderer(const BandedReport& report, QPagedPaintDevice& device)
        : device_(device), dotsPerMm_(device.logicalDpiY() / kMillimetresPerInch) {
        header_ = place(report.header);
        detail_ = place(report.detail);
        footer_ = place(report.footer);
        const QPageLayout layout = device.pageLayout();
        contentHeight_ = layout.paintRect(QPageLayout::Millimeter).height() * dotsPerMm_;
        headerHeight_ = report.header.height * dotsPerMm_;
        // The footer is drawn at this offset, and detail rows must end above it. For example, a
        // 277 mm paint area with a 15 mm footer leaves details ending at 262 mm.
        detailBottom_ = contentHeight_ - report.footer.height * dotsPerMm_;
        detailHeight_ = report.detail.height * dotsPerMm_;
        // Taken once, so every page carries the same date.
        today_ = formatDate(QDate::currentDate());
    }

    // Returns the number of pages printed. With no rows there is still one page, holding the
    // header and footer.
    int run(ReportRows& rows) {
        if (!painter_.begin(&device_)) {
            throw std::runtime_error("Não foi possível iniciar a impressão do relatório.");
        }
        QPen pen(Qt::black);
        pen.setWidthF(kLineWidthPoints / kPointsPerInch * device_.logicalDpiY());
        painter_.setPen(pen);
        startPage();
        for (rows.first(); !rows.eof(); rows.next()) {
            printRow(rows);
        }
        painter_.end();
        return page_;
    }

private:
    std::vector<Placed> place(const ReportBand& band) const {
        std::vector<Placed> placed;
        for (const ReportElement& element : band.elements) {
            Placed p;
            p.element = &element;
            p.font = reportFont(element.font);
            p.metrics = QFontMetricsF(p.font, &device_);
            p.left = element.left * dotsPerMm_;
            p.top = element.top * dotsPerMm_;
            p.width = element.width * dotsPerMm_;
            p.widest = p.metrics.maxWidth();
            placed.push_back(std::move(p));
        }
        return placed;
    }

    void startPage() {
        // The device already opens on a page, so a new page is requested only from the second page
        // on.
        if (page_ > 0) {
            device_.newPage();
        }
        ++page_;
        // Header and footer are drawn without rows, so any Field element in them prints nothing.
        drawBand(header_, 0, nullptr);
        drawBand(footer_, detailBottom_, nullptr);
        y_ = headerHeight_;
    }

    QString textOf(const Placed& placed, ReportRows* rows) const {
        const ReportElement& element = *placed.element;
        switch (element.kind) {
            case ReportElement::Kind::Label:
                return element.text;
            case ReportElement::Kind::Field:
            case ReportElement::Kind::Memo:
                return rows ? rows->text(element.text) : QString();
            case ReportElement::Kind::Date:
                return today_;
            case ReportElement::Kind::PageNumber:
                return QString::number(page_);
            case ReportElement::Kind::Line:
                break;
        }
        return {};
    }

    void drawText(const Placed& placed, double top, const QString& text) {
        if (text.isEmpty()) {
            return;
        }
        painter_.setFont(placed.font);
        // A cheap upper bound: if the text would fit even with every character as wide as the
        // widest one, it is drawn without measuring. For example, 10 characters × 30 dots = 300
        // fits a 400 dot width.
        if (placed.element->align == ReportAlign::Left && text.size() * placed.widest <= placed.width) {
            // Fits for sure: no need to measure it.
            painter_.drawText(QPointF(placed.left, top + placed.metrics.ascent()), text);
            return;
        }
        const double advance = placed.metrics.horizontalAdvance(text);
        double left = placed.left;
        if (placed.element->align == ReportAlign::Right) {
            left += placed.width - advance;
        }
        const QPointF baseline(left, top + placed.metrics.ascent());
        if (advance <= placed.width) {
            painter_.drawText(baseline, text);
            return;
        }
        // A fixed-width text is cut at its edge, as the report designs it.
        painter_.save();
        // The clip is the element's box. Right-aligned text that overflows starts left of the box,
        // so it keeps its end and loses its start.
        painter_.setClipRect(QRectF(placed.left, top, placed.width, placed.metrics.height()));
        painter_.drawText(baseline, text);
        painter_.restore();
    }

    void drawBand(const std::vector<Placed>& band, double top, ReportRows* rows) {
        for (const Placed& placed : band) {
            if (placed.element->kind == ReportElement::Kind::Line) {
                const double y = top + placed.top;
                painter_.drawLine(QPointF(placed.left, y), QPointF(placed.left + placed.width, y));
            } else if (placed.element->kind != ReportElement::Kind::Memo) {
                drawText(placed, top + placed.top, textOf(placed, rows));
            }
        }
    }

    void printRow(ReportRows& rows) {
        struct Memo {
            const Placed* placed;
            MemoLines lines;
        };
        std::vector<Memo> memos;
        // The row's height is the band height or the deepest memo, whichever is greater: a 100 dot
        // band with a memo at 20 holding 5 lines of 30 gives 20 + 150 = 170.
        double height = detailHeight_;
        for (const Placed& placed : detail_) {
            if (placed.element->kind == ReportElement::Kind::Memo) {
                memos.push_back(Memo{&placed, MemoLines(rows.text(placed.element->text), placed.font,
                                                        placed.width, &device_)});
                height =
                    std::max(height, placed.top + memos.back().lines.count() * placed.metrics.lineSpacing());
            }
        }
        // A row that does not fit moves to a new page, but not when it already starts at the top
        // of the detail area, since a fresh page would give it no more room.
        if (y_ + height > detailBottom_ && y_ > headerHeight_) {
            startPage();
        }
        drawBand(detail_, y_, &rows);
        // A row that fits draws each memo at its own top and then advances by the full row height.
        if (y_ + height <= detailBottom_) {
            for (const Memo& memo : memos) {
                double lineTop = y_ + memo.placed->top;
                for (std::size_t i = 0; i < memo.lines.count(); ++i) {
                    memo.lines.draw(painter_, i, QPointF(memo.placed->left, lineTop));
                    lineTop += memo.placed->metrics.lineSpacing();
                }
            }
            y_ += height;
            return;
        }
        // Taller than a page's room for details: the memos go on over the following pages.
        std::size_t lineCount = 0;
        double spacing = 0;
        double firstTop = detailBottom_;
        // On the overflow path all memos advance together, using the largest line spacing and
        // starting at the smallest memo top. A new page starts whenever the next line would cross
        // the footer, and lines continue just below the header.
        for (const Memo& memo : memos) {
            lineCount = std::max(lineCount, memo.lines.count());
            spacing = std::max(spacing, memo.placed->metrics.lineSpacing());
            firstTop = std::min(firstTop, memo.placed->top);
        }
        double lineTop = y_ + firstTop;
        for (std::size_t i = 0; i < lineCount; ++i) {
            if (lineTop + spacing > detailBottom_) {
                startPage();
                lineTop = y_;
            }
            for (const Memo& memo : memos) {
                if (i < memo.lines.count()) {
                    memo.lines.draw(painter_, i, QPointF(memo.placed->left, lineTop));
                }
            }
            lineTop += spacing;
        }
        // y_ may have been reset by startPage. The next row starts after the last memo line or one
        // band height below y_, whichever is lower.
        y_ = std::max(lineTop, y_ + detailHeight_);
    }

    QPagedPaintDevice& device_;
    QPainter painter_;
    double dotsPerMm_;
    std::vector<Placed> header_;
    std::vector<Placed> detail_;
    std::vector<Placed> footer_;
    double contentHeight_ = 0;
    double headerHeight_ = 0;
    double detailBottom_ = 0;
    double detailHeight_ = 0;
    QString today_;
    int page_ = 0;
    double y_ = 0;
};

}  // namespace

QFont reportFont(const ReportFont& font) {
    QFont result;
    // Two font families are listed, so the second is used where the first is not installed.
    result.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    result.setPointSizeF(font.points);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    return result;
}

ReportElement* BandedReport::element(const QString& name) {
    // Searches header, detail and footer in that order and returns the first element with that
    // name, or nullptr if none has it.
    for (ReportBand* band : {&header, &detail, &footer}) {
        for (ReportElement& element : band->elements) {
            if (element.name == name) {
                return &element;
            }
        }
    }
    return nullptr;
}

int BandedReport::print(QPagedPaintDevice& device, ReportRows& rows) {
    if (beforePrint) {
        // Runs before the page layout and the Renderer are set up, so it can still change
        // elements, paper or margins.
        beforePrint();
    }
    device.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, margins, QPageLayout::Millimeter));
    // Built after setPageLayout because its constructor reads the page's paint rectangle.
    Renderer renderer(*this, device);
    return renderer.run(rows);
}

QString defaultPrintFile(const QString& fileName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) {
        // Falls back to the home folder when no documents location is known.
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(fileName);
}

bool printWithDialog(QWidget* parent, const std::function<void(QPrinter&)>& print,
                     const QString& defaultFile) {
    QPrinter printer(QPrinter::HighResolution);
    // With no printer installed, the dialog opens preset to PDF output into the default print
    // file.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(defaultPrintFile(defaultFile));
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() != QDialog::Accepted) {
        // Cancelling returns false without calling print.
        return false;
    }
    if (!printer.outputFileName().isEmpty()) {
        // Creates the output file's folder first, so writing the file does not fail on a missing
        // folder.
        QDir().mkpath(QFileInfo(printer.outputFileName()).absolutePath());
    }
    print(printer);
    return true;
}

}  // namespace korva::platform
