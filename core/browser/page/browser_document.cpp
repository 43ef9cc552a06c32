/*
 * Builds a document for either outcome of a measurement and gives read access to its parts. A
 * failed one holds only its reason, so body and documentElement return null and readyState is
 * empty.
 */
#include "browser/page/browser_document.h"

TBrowserDocument TBrowserDocument::Failed(QString reason)
{
    TBrowserDocument document;
    // An empty reason gets a general text, so the user is told something.
    document.measuring_ = Result<void>::Failed(reason.isEmpty() ? QStringLiteral("The document could not be read")
                                                                : std::move(reason));
    return document;
}

TBrowserDocument TBrowserDocument::Measured(std::optional<TBrowserElement> body, std::optional<TBrowserElement> root,
                                            QString readyState, std::optional<QRectF> element)
{
    TBrowserDocument document;
    document.element_ = element;
    document.body_ = body;
    document.root_ = root;
    document.readyState_ = std::move(readyState);
    return document;
}

const TBrowserElement* TBrowserDocument::body() const
{
    // Points into this document, so it must not be kept longer than the document.
    return body_ ? &*body_ : nullptr;
}

const TBrowserElement* TBrowserDocument::documentElement() const
{
    return root_ ? &*root_ : nullptr;
}

QString TBrowserDocument::readyState() const
{
    return readyState_;
}
