/*
 * Passes typed text, deletions and the return key to the one field attached at a time, through a
 * single delegate pointer on a shared instance. With nothing attached the input is dropped and the
 * caller gets false.
 */
#include "engine/ui/TextInput.h"

#include "engine/base/ResettableState.h"

namespace engine {

TextInput* TextInput::getInstance()
{
    static TextInput* instance = new TextInput();  // leaked on purpose, like every singleton
    return instance;
}

bool TextInput::insertText(const std::string& utf8)
{
    if (!m_delegate) return false;
    m_delegate->insertText(utf8);
    return true;
}

bool TextInput::deleteBackward()
{
    if (!m_delegate) return false;
    m_delegate->deleteBackward();
    return true;
}

bool TextInput::returnPressed()
{
    if (!m_delegate) return false;
    m_delegate->returnPressed();
    return true;
}

void TextInput::attach(TextInputDelegate* delegate)
{
    if (delegate == m_delegate) return;
    TextInputDelegate* previous = m_delegate;
    m_delegate = delegate;
    // The pointer already names the new field here, so if the old one calls detach() from this
    // callback it matches nothing and the new field stays attached.
    if (previous) previous->textInputDetached();
}

void TextInput::detach(TextInputDelegate* delegate)
{
    if (delegate && delegate == m_delegate) m_delegate = nullptr;
}

void TextInput::resetForTests()
{
    TextInputDelegate* previous = m_delegate;
    m_delegate = nullptr;
    if (previous) previous->textInputDetached();
}

namespace {
const ResettableState resetBetweenTests(ResettableState::kServices, [] { TextInput::getInstance()->resetForTests(); });
}  // namespace

}  // namespace engine
