#include "browser/prepare/steering_scripts.h"

#include <QJsonArray>
#include <QJsonDocument>

QString JavaScriptString(const QString& text)
{
    // A JSON string is a JavaScript string literal; the array around it is
    // cut off again.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString SelectorCheckExpression(const QString& selectors)
{
    // Read as a selector and as the selector of a rule: a comment or a block
    // left open reads as a selector, but would swallow the rules after it.
    return QStringLiteral("(selectors => { try { document.querySelector(selectors);"
                          " const sheet = new CSSStyleSheet(); sheet.replaceSync(selectors + '{}');"
                          " if (sheet.cssRules.length !== 1 || !(sheet.cssRules[0] instanceof CSSStyleRule))"
                          " return 'not a list of selectors'; return ''; }"
                          " catch (error) { return String(error && error.message || error); } })(%1)")
        .arg(JavaScriptString(selectors));
}

QString StyleSheetExpression(const QString& styleSheet)
{
    return QStringLiteral(R"JS(
(css => {
  const add = parent => {
    const style = document.createElement('style');
    style.textContent = css;
    parent.appendChild(style);
  };
  const shadowRoots = root => {
    for (const element of root.querySelectorAll('*')) {
      if (element.shadowRoot) {
        add(element.shadowRoot);
        shadowRoots(element.shadowRoot);
      }
    }
  };
  const top = document.head || document.documentElement;
  if (!top) return;
  add(top);
  shadowRoots(document);
})(%1)
)JS")
        .arg(JavaScriptString(styleSheet));
}

QString WaitForExpression(const QString& selectors, int limitMs)
{
    return QStringLiteral(R"JS(
(async (selectors, limit) => {
  const visible = element => {
    const box = element.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return false;
    const style = getComputedStyle(element);
    return style.visibility !== 'hidden' && style.visibility !== 'collapse';
  };
  const seen = () => Array.from(document.querySelectorAll(selectors)).some(visible);
  const start = performance.now();
  while (!seen()) {
    if (limit > 0 && performance.now() - start >= limit) return false;
    await new Promise(done => setTimeout(done, 50));
  }
  return true;
})(%1, %2)
)JS")
        .arg(JavaScriptString(selectors), QString::number(limitMs));
}
