#include "lumitra/platform/qt/window.h"

#include "controls.h"
#include "widget_handler.h"

#include "lumitra/platform/windows.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace lumitra::platform::qt {

namespace {

constexpr const char* kPublicationName = "lumitra_publication";

// The title as the window shows it: Qt's "[*]" modification placeholder is
// not part of it.
std::string publishedTitleOf(QWidget* window) {
    QString title = window->windowTitle();
    title.remove(QStringLiteral("[*]"));
    return title.toStdString();
}

// Lives as a child of the published widget: created with the publication,
// destroyed with the widget, which withdraws it.
class WindowPublication : public QObject {
public:
    explicit WindowPublication(QWidget* window)
        : QObject(window), handler_(std::make_shared<WidgetWindowHandler>(window)),
          published_(std::make_unique<PublishedWindow>(publishedTitleOf(window), handler_)) {
        setObjectName(kPublicationName);
        window->installEventFilter(this);
    }

    ~WindowPublication() override {
        handler_->detach();
        published_.reset();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange && watched == parent())
            published_->setTitle(publishedTitleOf(static_cast<QWidget*>(watched)));
        return false;
    }

private:
    std::shared_ptr<WidgetWindowHandler> handler_;
    std::unique_ptr<PublishedWindow> published_;
};

// Our helper objects carry no meta-object of their own, so they are found by
// name and type rather than with findChild.
template <typename Helper>
Helper* helperOf(QObject* owner, const char* name) {
    for (QObject* child : owner->children())
        if (child->objectName() == QLatin1String(name))
            if (auto* helper = dynamic_cast<Helper*>(child))
                return helper;
    return nullptr;
}

bool isPublished(QWidget* window) {
    return helperOf<WindowPublication>(window, kPublicationName) != nullptr;
}

// The kinds of top-level windows a program shows as windows of its own;
// menus, combo box lists and tooltips are parts of other windows.
bool isPublishableWindow(QWidget* widget) {
    if (!widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

constexpr const char* kPublisherName = "lumitra_window_publisher";

class WindowPublisher : public QObject {
public:
    explicit WindowPublisher(QObject* application) : QObject(application) { setObjectName(kPublisherName); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (isPublishableWindow(widget) && !isPublished(widget))
                new WindowPublication(widget);
        }
        return false;
    }
};

} // namespace

bool publishWindow(QWidget* topLevel) {
    if (!topLevel || !topLevel->isWindow())
        return false;
    if (!isPublished(topLevel))
        new WindowPublication(topLevel);
    return true;
}

void installWindowPublisher() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || helperOf<WindowPublisher>(application, kPublisherName))
        return;
    application->installEventFilter(new WindowPublisher(application));
}

void setControlId(QWidget* control, int id) {
    if (control)
        control->setProperty(controls::kIdProperty, id);
}

void setControlKind(QWidget* control, std::string_view kind) {
    if (control)
        control->setProperty(controls::kKindProperty,
                             QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size())));
}

void setCommandHandler(QWidget* window, std::function<bool(int id)> handler) {
    if (window)
        controls::setCommandHandler(window, std::move(handler));
}

} // namespace lumitra::platform::qt
