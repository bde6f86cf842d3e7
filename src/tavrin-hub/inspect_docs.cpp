/*
 * Turns a transcript item into the document the inspector shows, and turns channel handles and
 * correlation ids into outgoing commands. inspect_payload finds the item and its channel name,
 * then item_document picks the text, preferring the stored event over the item's body. The command
 * builders first resolve their handle or question against the model and return nothing if that
 * fails.
 */
#include "tavrin-hub/inspect_docs.hpp"

#include "json/value.hpp"
#include "json/writer.hpp"
#include "tavrin/commands.hpp"

namespace tavrin_hub::live {
namespace {

// A text of the stored event, shared with it: the buffer holds the event.
hub::SharedBody event_text(const EventPtr& event, const std::string& text) {
  // Uses shared_ptr's aliasing constructor: the pointer shows the text but owns the whole event.
  // The text must therefore be a member of that same event, or it could be freed while the body
  // still points at it.
  return hub::SharedBody(std::shared_ptr<const std::string>(event, &text));
}

hub::SharedBody event_document(const hub::TranscriptItem& item, const EventPtr& event) {
  const TranscriptEvent& e = *event;
  // The cases are positions in the payload variant, so reordering its alternatives means
  // renumbering them here; std::get throws on a mismatch. An index without a case shows the item's
  // body.
  switch (e.payload.index()) {
    case 0: return event_text(event, std::get<tavrin::InputWire>(e.payload).text);
    case 1: {
      const auto& m = std::get<tavrin::EmailWire>(e.payload);
      return "From: " + m.sender_email_address + "\nSubject: " + m.subject + "\n\n" + m.body;
    }
    case 2: return event_text(event, std::get<tavrin::ScheduledWire>(e.payload).result);
    case 4: {
      const auto& f = std::get<tavrin::FileUploadedWire>(e.payload);
      json::Object o;
      o.insert("filename", json::Value(f.filename));
      o.insert("mimeType", json::Value(f.mime_type));
      o.insert("fileUrl", json::Value(f.file_url));
      return json::to_text(json::Value(std::move(o)));
    }
    case 5: {
      const auto& c = std::get<tavrin::LlmCompleteWire>(e.payload);
      if (!c.mcp_call) return event_text(event, c.text);
      json::Object o;
      o.insert("userMessage", json::Value(c.mcp_call->user_message));
      o.insert("serviceName", json::Value(c.mcp_call->service_name));
      o.insert("parameters", c.mcp_call->parameters);
      return json::to_pretty_text(json::Value(std::move(o)));
    }
    case 6: {
      const auto& r = std::get<tavrin::McpCompleteWire>(e.payload);
      // Without files the stored text is shared; otherwise a new string is built. Text "ok" with
      // files a.txt and b.txt gives "ok", a blank line, then files: ["a.txt", "b.txt"].
      if (r.files.empty()) return event_text(event, r.text);
      std::string out = r.text + "\n\nfiles: [";
      for (std::size_t i = 0; i < r.files.size(); ++i) {
        if (i) out += ", ";
        out.push_back('"');
        for (char c : r.files[i].file_name) {
          if (c == '"' || c == '\\') out.push_back('\\');
          out.push_back(c);
        }
        out.push_back('"');
      }
      return out + "]";
    }
    default: return item.body;
  }
}

}  // namespace

hub::SharedBody item_document(const hub::TranscriptItem& item) {
  hub::SharedBody doc;
  // An attached event wins even when its text is empty: the result is then the placeholder below,
  // not the item's body.
  if (const auto* a = item.extra_as<EventAttachment>(); a && a->event) doc = event_document(item, a->event);
  else doc = item.body;
  if (doc.empty()) doc = std::string("(no payload document)");
  return doc;
}

std::optional<InspectPayload> inspect_payload(const HubModel& model, std::uint64_t item_id) {
  const hub::TranscriptItem* item = model.items.get(item_id);
  if (item == nullptr) return std::nullopt;
  InspectPayload p;
  const ChannelRow* row = nullptr;
  for (const auto& r : model.channel_rows)
    if (r.channel == item->conversation) {
      row = &r;
      break;
    }
  // A rail row's title is used even if it is empty; the later choices apply only when no row
  // matches. Handle 12 with neither row nor id reads "#12".
  if (row) p.channel = row->title;
  else if (auto id = model.channel_id_of(item->conversation)) p.channel = *id;
  else p.channel = "#" + std::to_string(item->conversation);
  p.run_state = item->resolves;
  p.kind = std::string(item->kind);
  p.item_id = item->id;
  p.time = item->time_ms;
  p.document = item_document(*item);
  return p;
}

std::optional<tavrin::Command> send_message(const HubModel& model, std::uint64_t channel, std::string_view text,
                                            std::int64_t now) {
  auto id = model.channel_id_of(channel);
  if (!id) return std::nullopt;
  return tavrin::commands::send_input(*id, text, {}, model.user, now);
}

std::optional<tavrin::Command> remove_channel(const HubModel& model, std::uint64_t channel,
                                              std::string correlation_id, std::int64_t) {
  auto id = model.channel_id_of(channel);
  if (!id) return std::nullopt;
  return tavrin::commands::remove_channel(*id, std::move(correlation_id));
}

std::optional<std::pair<tavrin::Frame, std::string>> choice_response(const HubModel& model,
                                                                     std::string_view correlation_id,
                                                                     const std::optional<std::string>& choice,
                                                                     const std::optional<std::string>& reason) {
  // Questions are keyed by session, so finding one by correlation id takes a scan, and the key
  // found becomes the returned session. The question stays in the model; this only builds the
  // frame.
  for (const auto& [session, open] : model.questions)
    if (open.question.correlation_id == correlation_id)
      return std::pair{tavrin::commands::user_choice_response(correlation_id, choice, reason), session};
  return std::nullopt;
}

}  // namespace tavrin_hub::live
