/*
 * Routes text input between one current connection and one platform. Calls on a connection go out
 * to the platform only while it is the attached one; calls on TextInput come in and go to the
 * current connection's client, or are dropped when there is none. Both directions read the same
 * shared state, so attaching a new connection silences the former one.
 */
#include "ui/services/text_input.h"

namespace ui {
namespace {

// Neither pointer owns its object. A connection's destructor clears `current` through close(); a
// platform has to stay alive until setPlatform puts another, or null, in its place.
struct InputMethodState {
  TextInputConnection* current = nullptr;
  TextInputPlatform* platform = nullptr;
};

InputMethodState& state() {
  static InputMethodState s;
  return s;
}

TextInputClient* currentClient() {
  auto* connection = state().current;
  return connection ? &connection->client() : nullptr;
}

}  // namespace

std::shared_ptr<TextInputConnection> TextInput::attach(TextInputClient& client,
                                                       const TextInputConfiguration& configuration) {
  auto connection = std::make_shared<TextInputConnection>(client, configuration);
  // Only a raw pointer is kept, so the connection lasts as long as the caller holds the returned
  // pointer. A connection attached before is replaced without notice to its client.
  state().current = connection.get();
  if (auto* platform = state().platform) platform->setClient(configuration);
  return connection;
}

void TextInput::setPlatform(TextInputPlatform* platform) { state().platform = platform; }

void TextInput::detach(TextInputConnection& connection) {
  // A replaced connection that closes late must not cut off its successor.
  if (state().current != &connection) return;
  state().current = nullptr;
  if (auto* platform = state().platform) platform->clearClient();
}

void TextInput::updateEditingValue(const TextEditingValue& value) {
  if (auto* client = currentClient()) client->updateEditingValue(value);
}

void TextInput::updateEditingValueWithDeltas(const std::vector<TextEditingDelta>& deltas) {
  if (auto* client = currentClient()) client->updateEditingValueWithDeltas(deltas);
}

void TextInput::performAction(TextInputAction action) {
  if (auto* client = currentClient()) client->performAction(action);
}

void TextInput::showAutocorrectionPromptRect(int start, int end) {
  if (auto* client = currentClient()) client->showAutocorrectionPromptRect(start, end);
}

void TextInput::closeConnection() {
  TextInputClient* client = currentClient();
  if (!client) return;
  // The client was fetched first because detaching clears `current`. It is told last, so it finds
  // the connection already detached and can attach again from within the call.
  detach(*state().current);
  client->connectionClosed();
}

TextInputConnection* TextInput::currentConnection() { return state().current; }

const TextInputConfiguration* TextInput::currentConfiguration() {
  return state().current ? &state().current->configuration() : nullptr;
}

// Dropping the last reference thus hides the input method and detaches, if this connection is
// still the current one.
TextInputConnection::~TextInputConnection() { close(); }

bool TextInputConnection::attached() const { return state().current == this; }

namespace {
// Runs `call` on the platform while `connection` is the attached one.
template <class Call>
void toPlatform(const TextInputConnection& connection, Call call) {
  // Tested at each call, so the owner of a replaced connection may go on calling it without
  // effect.
  if (connection.attached() && state().platform) call(*state().platform);
}
}  // namespace

void TextInputConnection::show() {
  toPlatform(*this, [](TextInputPlatform& p) { p.show(); });
}

void TextInputConnection::setEditingState(const TextEditingValue& value) {
  toPlatform(*this, [&](TextInputPlatform& p) { p.setEditingState(value); });
}

void TextInputConnection::setEditableSizeAndTransform(Size size, const Matrix4& transform) {
  toPlatform(*this, [&](TextInputPlatform& p) { p.setEditableSizeAndTransform(size, transform); });
}

void TextInputConnection::setComposingRect(const Rect& rect) {
  toPlatform(*this, [&](TextInputPlatform& p) { p.setComposingRect(rect); });
}

void TextInputConnection::setCaretRect(const Rect& rect) {
  toPlatform(*this, [&](TextInputPlatform& p) { p.setCaretRect(rect); });
}

void TextInputConnection::close() {
  if (!attached()) return;
  // Hiding comes before detaching, as toPlatform passes nothing on for a detached connection. The
  // client gets no connectionClosed here, unlike in TextInput::closeConnection.
  toPlatform(*this, [](TextInputPlatform& p) { p.hide(); });
  TextInput::detach(*this);
}

}  // namespace ui
