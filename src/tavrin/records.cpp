// Field tables of the payload records and the readers built on them.
//
// Each table lists the fields in declaration order, which is also the order
// of the values in the array form. Keep the keys byte-exact: they are the
// wire format.

#include "tavrin/records.hpp"

#include "json/record.hpp"
#include "tavrin/field_table.hpp"
#include "tavrin/record_read.hpp"

namespace json {

using namespace tavrin;
using namespace tavrin::field_table;

template <>
struct Schema<McpCall> {
  static constexpr std::string_view name = "McpCall";
  static constexpr std::array fields{
      field<Text, &McpCall::user_message>("userMessage", kDefaulted),
      field<Text, &McpCall::service_name>("serviceName", kDefaulted),
      field<k::Any, &McpCall::parameters>("parameters", kDefaulted),
  };
};

template <>
struct Schema<ChannelWire> {
  static constexpr std::string_view name = "ChannelWire";
  static constexpr std::array fields{
      field<Text, &ChannelWire::channel_id>("channelId", kRequired),
      field<Text, &ChannelWire::channel_name>("channelName", kDefaulted),
      field<Text, &ChannelWire::channel_type>("channelType", kDefaulted),
      field<Text, &ChannelWire::verb>("verb", kRequired),
      field<OptI64, &ChannelWire::created_by_user_id>("createdByUserId", kOptional),
  };
};

template <>
struct Schema<SubscriptionDetailsWire> {
  static constexpr std::string_view name = "SubscriptionDetailsWire";
  static constexpr std::array fields{
      field<Text, &SubscriptionDetailsWire::source_channel_id>("sourceChannelId", kDefaulted),
      field<Text, &SubscriptionDetailsWire::destination>("destination", kDefaulted),
      field<Text, &SubscriptionDetailsWire::destination_type>("destinationType", kDefaulted),
  };
};

template <>
struct Schema<ChannelSubscriptionWire> {
  static constexpr std::string_view name = "ChannelSubscriptionWire";
  static constexpr std::array fields{
      field<Text, &ChannelSubscriptionWire::subscription_id>("subscriptionId", kDefaulted),
      field<Text, &ChannelSubscriptionWire::verb>("verb", kRequired),
      field<OptNested<SubscriptionDetailsWire, &from_value_subscription_details>,
            &ChannelSubscriptionWire::channel_subscription_details>("channelSubscriptionDetails", kOptDefault),
  };
};

template <>
struct Schema<SubscriptionWire> {
  static constexpr std::string_view name = "SubscriptionWire";
  static constexpr std::array fields{
      field<Text, &SubscriptionWire::channel_id>("channelId", kDefaulted),
      field<k::List<Text>, &SubscriptionWire::event_types>("eventTypes", kDefaulted),
      field<k::Opt<k::Any>, &SubscriptionWire::filter>("filter", kOptDefault),
  };
};

template <>
struct Schema<BtNodeWire> {
  static constexpr std::string_view name = "BtNodeWire";
  static constexpr std::array fields{
      field<Text, &BtNodeWire::path>("path", kDefaulted),
      field<OptText, &BtNodeWire::status>("status", kOptDefault),
  };
};

template <>
struct Schema<AuthWire> {
  static constexpr std::string_view name = "AuthWire";
  static constexpr std::array fields{
      field<Text, &AuthWire::auth_event_type>("authEventType", kDefaulted),
      field<k::List<Text>, &AuthWire::affected_ids>("affectedIds", kDefaulted),
  };
};

template <>
struct Schema<AssetEventWire> {
  static constexpr std::string_view name = "AssetEventWire";
  static constexpr std::array fields{
      field<Text, &AssetEventWire::asset_type>("assetType", kDefaulted),
      field<OptI64, &AssetEventWire::id>("id", kOptDefault),
      field<Text, &AssetEventWire::verb>("verb", kDefaulted),
  };
};

template <>
struct Schema<FileReference> {
  static constexpr std::string_view name = "FileReference";
  static constexpr std::array fields{
      field<Text, &FileReference::file_name>("fileName", kDefaulted),
      field<Text, &FileReference::mime_type>("mimeType", kDefaulted),
      field<Text, &FileReference::file_url>("fileUrl", kDefaulted),
  };
};

template <>
struct Schema<InputWire> {
  static constexpr std::string_view name = "InputWire";
  static constexpr std::array fields{
      field<Text, &InputWire::text>("text", kDefaulted),
      field<OptText, &InputWire::model_id>("modelId", kOptional),
      field<OptText, &InputWire::parent_id>("parentId", kOptional),
      field<k::List<Nested<FileReference, &from_value_file_reference>>, &InputWire::files>("files", kDefaulted),
  };
};

template <>
struct Schema<EmailAttachmentSummary> {
  static constexpr std::string_view name = "EmailAttachmentSummary";
  static constexpr std::array fields{
      field<Text, &EmailAttachmentSummary::name>("name", kDefaulted),
      field<Text, &EmailAttachmentSummary::content_type>("contentType", kDefaulted),
  };
};

template <>
struct Schema<EmailWire> {
  static constexpr std::string_view name = "EmailWire";
  static constexpr std::array fields{
      field<Text, &EmailWire::sender_email_address>("senderEmailAddress", kDefaulted),
      field<I64, &EmailWire::sent_date_time>("sentDateTime", kDefaulted),
      field<Text, &EmailWire::recipient_email>("recipientEmail", kDefaulted),
      field<Text, &EmailWire::subject>("subject", kDefaulted),
      field<Text, &EmailWire::body>("body", kDefaulted),
      field<k::List<Nested<EmailAttachmentSummary, &from_value_attachment_summary>>,
            &EmailWire::attachment_summaries>("attachmentSummaries", kDefaulted),
  };
};

template <>
struct Schema<TextWire> {
  static constexpr std::string_view name = "TextWire";
  static constexpr std::array fields{
      field<Text, &TextWire::text>("text", kDefaulted),
  };
};

template <>
struct Schema<ProcessingWire> {
  static constexpr std::string_view name = "ProcessingWire";
  static constexpr std::array fields{
      field<Text, &ProcessingWire::verb>("verb", kRequired),
      field<OptText, &ProcessingWire::parent_id>("parentId", kOptional),
  };
};

template <>
struct Schema<FileUploadedWire> {
  static constexpr std::string_view name = "FileUploadedWire";
  static constexpr std::array fields{
      field<Text, &FileUploadedWire::filename>("filename", kDefaulted),
      field<Text, &FileUploadedWire::file_url>("fileUrl", kDefaulted),
      field<Text, &FileUploadedWire::mime_type>("mimeType", kDefaulted),
  };
};

template <>
struct Schema<LlmCompleteWire> {
  static constexpr std::string_view name = "LlmCompleteWire";
  static constexpr std::array fields{
      field<Text, &LlmCompleteWire::text>("text", kDefaulted),
      field<OptNested<McpCall, &from_value_mcp_call>, &LlmCompleteWire::mcp_call>("mcpCall", kOptional),
      field<k::Bool, &LlmCompleteWire::failed>("failed", kDefaulted),
  };
};

template <>
struct Schema<McpCompleteWire> {
  static constexpr std::string_view name = "McpCompleteWire";
  static constexpr std::array fields{
      field<Text, &McpCompleteWire::text>("text", kDefaulted),
      field<k::List<Nested<FileReference, &from_value_file_reference>>, &McpCompleteWire::files>("files", kDefaulted),
  };
};

template <>
struct Schema<StateWire> {
  static constexpr std::string_view name = "StateWire";
  static constexpr std::array fields{
      field<Text, &StateWire::state>("state", kRequired),
  };
};

template <>
struct Schema<ScheduledRequestWire> {
  static constexpr std::string_view name = "ScheduledRequestWire";
  static constexpr std::array fields{
      field<OptText, &ScheduledRequestWire::service_name>("serviceName", kOptDefault),
  };
};

template <>
struct Schema<ScheduledWire> {
  static constexpr std::string_view name = "ScheduledWire";
  static constexpr std::array fields{
      field<Text, &ScheduledWire::result>("result", kDefaulted),
      field<k::Bool, &ScheduledWire::success>("success", kDefaulted),
      field<OptText, &ScheduledWire::schedule_id>("scheduleId", kOptDefault),
      field<k::Opt<k::Any>, &ScheduledWire::properties>("properties", kOptDefault),
      field<OptNested<ScheduledRequestWire, &from_value_scheduled_request>,
            &ScheduledWire::request>("request", kOptDefault),
  };
};

template <>
struct Schema<RoutingWire> {
  static constexpr std::string_view name = "RoutingWire";
  static constexpr std::array fields{
      field<Text, &RoutingWire::source_id>("sourceId", kDefaulted),
      field<Text, &RoutingWire::target_id>("targetId", kDefaulted),
      field<Text, &RoutingWire::topic>("topic", kDefaulted),
      field<I64, &RoutingWire::timestamp>("timestamp", kDefaulted),
      field<Text, &RoutingWire::trace_id>("traceId", kDefaulted),
      field<Text, &RoutingWire::event_id>("eventId", kRequired),
  };
};

template <>
struct Schema<McpToolConfigWire> {
  static constexpr std::string_view name = "McpToolConfigWire";
  static constexpr std::array fields{
      field<k::Opt<k::List<Text>>, &McpToolConfigWire::allowed_tools>("allowedTools", kOptDefault),
  };
};

template <>
struct Schema<BasicMetadataWire> {
  static constexpr std::string_view name = "BasicMetadataWire";
  static constexpr std::array fields{
      field<OptI64, &BasicMetadataWire::session_configuration_version_id>("sessionConfigurationVersionId",
                                                                          kOptDefault),
      field<k::StringMap, &BasicMetadataWire::parameters>("parameters", kDefaulted),
      field<OptNested<McpToolConfigWire, &from_value_tool_config>,
            &BasicMetadataWire::mcp_tool_config>("mcpToolConfig", kOptDefault),
      field<Text, &BasicMetadataWire::name>("name", kDefaulted),
      field<Text, &BasicMetadataWire::description>("description", kDefaulted),
      field<OptText, &BasicMetadataWire::session_type>("sessionType", kOptDefault),
      field<OptText, &BasicMetadataWire::additional_prompt>("additionalPrompt", kOptDefault),
      field<k::List<Nested<SubscriptionWire, &from_value_subscription>>,
            &BasicMetadataWire::input_subscriptions>("inputSubscriptions", kDefaulted),
      field<k::List<Nested<SubscriptionWire, &from_value_subscription>>,
            &BasicMetadataWire::output_subscriptions>("outputSubscriptions", kDefaulted),
      field<k::Opt<k::Any>, &BasicMetadataWire::flow_control>("flowControl", kOptDefault),
      field<OptText, &BasicMetadataWire::source_agent_name>("sourceAgentName", kOptDefault),
      field<OptI64, &BasicMetadataWire::source_agent_version_id>("sourceAgentVersionId", kOptDefault),
  };
};

template <>
struct Schema<SessionDataWire> {
  static constexpr std::string_view name = "SessionDataWire";
  static constexpr std::array fields{
      field<OptI64, &SessionDataWire::session_configuration_asset_id>("sessionConfigurationAssetId", kOptDefault),
      field<OptI64, &SessionDataWire::template_asset_id>("templateAssetId", kOptDefault),
      field<OptText, &SessionDataWire::template_uri>("templateUri", kOptDefault),
      field<OptI64, &SessionDataWire::created_at>("createdAt", kOptDefault),
      field<OptI64, &SessionDataWire::user_id>("userId", kOptDefault),
      field<OptText, &SessionDataWire::input_channel_id>("inputChannelId", kOptDefault),
      field<OptText, &SessionDataWire::output_channel_id>("outputChannelId", kOptDefault),
      field<OptText, &SessionDataWire::running_state>("runningState", kOptDefault),
      field<OptNested<BasicMetadataWire, &from_value_basic_metadata>,
            &SessionDataWire::session_basic_metadata>("sessionBasicMetadata", kOptDefault),
  };
};

template <>
struct Schema<SessionWire> {
  static constexpr std::string_view name = "SessionWire";
  static constexpr std::array fields{
      field<Text, &SessionWire::agent_session_id>("agentSessionId", kRequired),
      field<Text, &SessionWire::verb>("verb", kRequired),
      field<OptNested<SessionDataWire, &from_value_session_data>,
            &SessionWire::session_data>("sessionData", kOptDefault),
  };
};

}  // namespace json

namespace tavrin {

namespace {

// The service's records describe a number they found as "number".

template <class R>
Read<R> from_value(json::Value v) {
  return json::record_from_value<R>(std::move(v), kWording);
}

}  // namespace

#define TAVRIN_DEFINE_FORMS(Record)                                      \
  Read<Record> Record::visit_map(json::Object members) {                 \
    return from_value<Record>(json::Value(std::move(members)));          \
  }                                                                      \
  Read<Record> Record::visit_seq(json::Array elements) {                 \
    return from_value<Record>(json::Value(std::move(elements)));         \
  }
TAVRIN_DEFINE_FORMS(McpCall)
TAVRIN_DEFINE_FORMS(ChannelWire)
TAVRIN_DEFINE_FORMS(SubscriptionDetailsWire)
TAVRIN_DEFINE_FORMS(ChannelSubscriptionWire)
TAVRIN_DEFINE_FORMS(SubscriptionWire)
TAVRIN_DEFINE_FORMS(BtNodeWire)
TAVRIN_DEFINE_FORMS(AuthWire)
TAVRIN_DEFINE_FORMS(AssetEventWire)
TAVRIN_DEFINE_FORMS(FileReference)
TAVRIN_DEFINE_FORMS(InputWire)
TAVRIN_DEFINE_FORMS(EmailAttachmentSummary)
TAVRIN_DEFINE_FORMS(EmailWire)
TAVRIN_DEFINE_FORMS(TextWire)
TAVRIN_DEFINE_FORMS(ProcessingWire)
TAVRIN_DEFINE_FORMS(FileUploadedWire)
TAVRIN_DEFINE_FORMS(LlmCompleteWire)
TAVRIN_DEFINE_FORMS(McpCompleteWire)
TAVRIN_DEFINE_FORMS(StateWire)
TAVRIN_DEFINE_FORMS(ScheduledRequestWire)
TAVRIN_DEFINE_FORMS(ScheduledWire)
TAVRIN_DEFINE_FORMS(RoutingWire)
TAVRIN_DEFINE_FORMS(McpToolConfigWire)
TAVRIN_DEFINE_FORMS(BasicMetadataWire)
TAVRIN_DEFINE_FORMS(SessionDataWire)
TAVRIN_DEFINE_FORMS(SessionWire)
#undef TAVRIN_DEFINE_FORMS

Read<McpCall> McpCall::visit_map_text(json::Reader& r) { return read_record_at<McpCall>(r); }

Read<std::optional<McpCall>> McpCall::read(json::Reader& r) {
  bool was_null = false;
  if (auto f = r.read_null(was_null)) return std::unexpected(std::move(*f));
  if (was_null) return std::optional<McpCall>();
  auto call = visit_map_text(r);
  if (!call) return std::unexpected(std::move(call.error()));
  return std::optional<McpCall>(std::move(*call));
}

Read<InputWire> from_value_input(json::Value v) { return from_value<InputWire>(std::move(v)); }
Read<EmailWire> from_value_email(json::Value v) { return from_value<EmailWire>(std::move(v)); }
Read<TextWire> from_value_text(json::Value v) { return from_value<TextWire>(std::move(v)); }
Read<ProcessingWire> from_value_processing(json::Value v) { return from_value<ProcessingWire>(std::move(v)); }
Read<FileUploadedWire> from_value_file_uploaded(json::Value v) {
  return from_value<FileUploadedWire>(std::move(v));
}
Read<LlmCompleteWire> from_value_llm_complete(json::Value v) { return from_value<LlmCompleteWire>(std::move(v)); }
Read<McpCompleteWire> from_value_mcp_complete(json::Value v) { return from_value<McpCompleteWire>(std::move(v)); }
Read<ScheduledWire> from_value_scheduled(json::Value v) { return from_value<ScheduledWire>(std::move(v)); }
Read<ScheduledRequestWire> from_value_scheduled_request(json::Value v) {
  return from_value<ScheduledRequestWire>(std::move(v));
}
Read<StateWire> from_value_state(json::Value v) { return from_value<StateWire>(std::move(v)); }
Read<EmailAttachmentSummary> from_value_attachment_summary(json::Value v) {
  return from_value<EmailAttachmentSummary>(std::move(v));
}
Read<FileReference> from_value_file_reference(json::Value v) { return from_value<FileReference>(std::move(v)); }
Read<RoutingWire> from_value_routing(json::Value v) { return from_value<RoutingWire>(std::move(v)); }
Read<SessionWire> from_value_session(json::Value v) { return from_value<SessionWire>(std::move(v)); }
Read<SessionDataWire> from_value_session_data(json::Value v) { return from_value<SessionDataWire>(std::move(v)); }
Read<BasicMetadataWire> from_value_basic_metadata(json::Value v) {
  return from_value<BasicMetadataWire>(std::move(v));
}
Read<McpToolConfigWire> from_value_tool_config(json::Value v) { return from_value<McpToolConfigWire>(std::move(v)); }
Read<SubscriptionWire> from_value_subscription(json::Value v) { return from_value<SubscriptionWire>(std::move(v)); }
Read<BtNodeWire> from_value_bt_node(json::Value v) { return from_value<BtNodeWire>(std::move(v)); }
Read<ChannelWire> from_value_channel(json::Value v) { return from_value<ChannelWire>(std::move(v)); }
Read<AuthWire> from_value_auth(json::Value v) { return from_value<AuthWire>(std::move(v)); }
Read<ChannelSubscriptionWire> from_value_channel_subscription(json::Value v) {
  return from_value<ChannelSubscriptionWire>(std::move(v));
}
Read<SubscriptionDetailsWire> from_value_subscription_details(json::Value v) {
  return from_value<SubscriptionDetailsWire>(std::move(v));
}
Read<AssetEventWire> from_value_asset_event(json::Value v) { return from_value<AssetEventWire>(std::move(v)); }
Read<McpCall> from_value_mcp_call(json::Value v) { return from_value<McpCall>(std::move(v)); }

}  // namespace tavrin
